/*
 * Ties a generator on the virtual file system to the speech worker for as long as the route lives.
 */
#include "app/speech_route.h"

#include "speech/speech_address.h"

namespace quillmere {

SpeechRoute::SpeechRoute(nimbra::VirtualFS& vfs, SpeechWorker& speech) : vfs_(vfs) {
    // The generator keeps a reference to `speech`, so the worker must outlive the route, whose
    // destructor withdraws it.
    vfs_.AddGenerator(
        std::string(kSpeechPrefix),
        [&speech](std::string_view path) -> std::optional<nimbra::VfsEntry> {
            const auto request = speechRequestOf(path);
            if (!request) return std::nullopt;
            auto spoken = speech.speak(request->text, request->voice, request->stretch());
            if (!spoken) return std::nullopt;
            return nimbra::VfsEntry{std::move(spoken->wav), nimbra::VirtualFS::MimeFor(path)};
        });
}

SpeechRoute::~SpeechRoute() {
    vfs_.RemoveGenerator(std::string(kSpeechPrefix));
}

}  // namespace quillmere
