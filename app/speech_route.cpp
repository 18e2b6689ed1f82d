#include "app/speech_route.h"

#include "speech/speech_address.h"

namespace quillmere {

SpeechRoute::SpeechRoute(nimbra::VirtualFS& vfs, SpeechWorker& speech) : vfs_(vfs) {
    vfs_.AddGenerator(
        std::string(kSpeechPrefix), [&speech](std::string_view path, nimbra::PathAnswer answer) {
            const auto request = speechRequestOf(path);
            if (!request) return answer(std::nullopt);
            speech.speakThen(request->text, request->voice, request->stretch(),
                             [answer = std::move(answer), mime = nimbra::VirtualFS::MimeFor(path)](
                                 std::optional<SpokenWord> spoken) {
                                 if (!spoken) return answer(std::nullopt);
                                 answer(nimbra::VfsEntry{std::move(spoken->wav), mime});
                             });
        });
}

SpeechRoute::~SpeechRoute() {
    vfs_.RemoveGenerator(std::string(kSpeechPrefix));
}

}  // namespace quillmere
