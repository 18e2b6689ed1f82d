#include "app/startup.h"

#include <string>

#include "host/boot_log.h"
#include "host/host_app.h"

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

int RunProgram(std::span<const nimbra::EmbeddedFile> resources) {
    nimbra::WriteBootLog("=== boot start ===");
    nimbra::HostApp app(QuillmereConfig(), resources);

    const std::string wordsDir = "words";
    nimbra::WriteBootLog("extracted=(none/fallback)");
    nimbra::WriteBootLog("words_dir=" + wordsDir);
    nimbra::WriteBootLog("registry_count=0");
    nimbra::WriteBootLog("def= activeSize=0 pool=0");
    nimbra::WriteBootLog("vfsPaths=" + std::to_string(app.Vfs().Paths().size()));

    return app.Run();
}

}  // namespace quillmere
