#include "app/startup.h"

#include <string>
#include <utility>

#include "app/commands.h"
#include "app/word_service.h"
#include "host/boot_log.h"
#include "host/host_app.h"
#include "library/word_archive.h"
#include "resources/embedded_resources.h"

namespace quillmere {

nimbra::AppConfig QuillmereConfig() {
    nimbra::AppConfig config;
    config.title = "Quillmere";
    config.width = 1120;
    config.height = 760;
    config.center = true;
    config.devTools = true;
    config.url = std::string(nimbra::kAppOrigin) + "/index.html";
    config.backgroundColor = 0x000B1117;
    return config;
}

int RunProgram(std::span<const nimbra::EmbeddedFile> resources, bool automation) {
    nimbra::WriteBootLog("=== boot start ===");
    nimbra::HostOptions options;
    options.automation = automation;
    for (const nimbra::EmbeddedFile& file : resources) {
        if (file.id == kIconGroup) options.iconPngs.emplace_back(file.data, file.size);
    }
    nimbra::HostApp app(QuillmereConfig(), resources, std::move(options));
    WordService service(app.Vfs());

    const std::string extracted = extractWordArchive();
    service.wordsDir = extracted.empty() ? findWordsDirectory() : extracted;
    service.scanBooks(service.wordsDir);
    service.progressFile.load();  // a first start and a damaged file both leave the defaults
    const std::string startBook = service.chooseStartBook();
    if (!startBook.empty()) service.activateBook(startBook);  // failing leaves no active book

    nimbra::WriteBootLog("extracted=" + (extracted.empty() ? "(none/fallback)" : extracted));
    nimbra::WriteBootLog("words_dir=" + service.wordsDir);
    nimbra::WriteBootLog("registry_count=" + std::to_string(service.registry.size()));
    nimbra::WriteBootLog("def=" + startBook +
                         " activeSize=" + std::to_string(service.activeBook.entries.size()) +
                         " pool=" + std::to_string(service.pool.size()));
    nimbra::WriteBootLog("vfsPaths=" + std::to_string(app.Vfs().Paths().size()));

    registerCommands({service, app.Registry(), app});
    const int exitCode = app.Run();
    // Nothing is saved here: every change was saved when it was made.
    return exitCode;
}

}  // namespace quillmere
