// The words' audio under the app origin: while it lives, /speech/... paths are answered with
// the word said in the voice and at the stretch the path names, from what the voice has said
// ahead when it can, else once it is said (the asking thread never waits); /recordings/<name>
// with a recording the learner brought, read from its folder. A path that is neither gets a
// 404; nothing else is read from disk.
#pragma once

#include <filesystem>
#include <string_view>

#include "host/virtual_fs.h"
#include "speech/speech_worker.h"

namespace quillmere {

inline constexpr std::string_view kRecordingPrefix = "/recordings/";

class SpeechRoute {
  public:
    SpeechRoute(nimbra::VirtualFS& vfs, SpeechWorker& speech,
                std::filesystem::path recordings = {});
    ~SpeechRoute();
    SpeechRoute(const SpeechRoute&) = delete;
    SpeechRoute& operator=(const SpeechRoute&) = delete;

  private:
    nimbra::VirtualFS& vfs_;
};

}  // namespace quillmere
