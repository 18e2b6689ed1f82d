/*
 * Registers two path generators with the virtual file system for as long as the object lives.
 * Recording paths are answered at once from disk, while speech paths go to the worker and are
 * answered from its callback. Both the file system and the worker are held by reference, so they
 * must outlive this object.
 */
#include "app/speech_route.h"

#include "app/recordings.h"
#include "base/file_io.h"
#include "speech/speech_address.h"

namespace quillmere {

SpeechRoute::SpeechRoute(nimbra::VirtualFS& vfs, SpeechWorker& speech,
                         std::filesystem::path recordings)
    : vfs_(vfs) {
    vfs_.AddGenerator(
        std::string(kRecordingPrefix),
        [folder = std::move(recordings)](std::string_view path, nimbra::PathAnswer answer) {
            // The path must start with the prefix: "/recordings/ab.mp3" leaves "ab.mp3", while a
            // path shorter than the prefix would make substr() throw.
            const std::string_view name = path.substr(kRecordingPrefix.size());
            std::string bytes;
            // Only a name the store makes is looked up: never a path of the page's choosing.
            if (folder.empty() || !Recordings::isRecordingName(name) ||
                !nimbra::ReadFileBytes(folder / std::string(name), bytes))
                return answer(std::nullopt);
            answer(nimbra::VfsEntry{std::move(bytes), nimbra::VirtualFS::MimeFor(name)});
        });
    vfs_.AddGenerator(
        std::string(kSpeechPrefix), [&speech](std::string_view path, nimbra::PathAnswer answer) {
            const auto request = speechRequestOf(path);
            if (!request) return answer(std::nullopt);
            // The callback may run after this lambda has returned, so it owns `answer` and a MIME
            // type worked out now, not the `path` view.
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
    vfs_.RemoveGenerator(std::string(kRecordingPrefix));
}

}  // namespace quillmere
