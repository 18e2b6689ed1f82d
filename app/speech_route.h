// The words' audio under the app origin: while it lives, /speech/... paths are answered with
// the word said in the voice and at the stretch the path names, from what the voice has said
// ahead when it can, else once it is said (the asking thread never waits). A path that is not
// a word's gets a 404; nothing is read from disk.
#pragma once

#include "host/virtual_fs.h"
#include "speech/speech_worker.h"

namespace quillmere {

class SpeechRoute {
  public:
    SpeechRoute(nimbra::VirtualFS& vfs, SpeechWorker& speech);
    ~SpeechRoute();
    SpeechRoute(const SpeechRoute&) = delete;
    SpeechRoute& operator=(const SpeechRoute&) = delete;

  private:
    nimbra::VirtualFS& vfs_;
};

}  // namespace quillmere
