#include "app/startup.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "app/commands.h"
#include "app/speech_route.h"
#include "app/word_service.h"
#include "base/app_paths.h"
#include "base/boot_log.h"
#include "base/instance_lock.h"
#include "host/host_app.h"
#include "library/word_archive.h"
#include "resources/embedded_resources.h"

namespace quillmere {
namespace {

// The desktop's name for the program: its entry, icon and window.
constexpr const char* kAppId = "org.quillmere.Quillmere";

// Exit status of a second start while a copy of the program runs on the same data folder.
constexpr int kAlreadyRunning = 3;

// The front-end folder of the source tree serves files missing from memory, but only to the
// build this tree made: an installed program never looks outside itself.
std::filesystem::path developerStaticFolder() {
#if defined(QM_SOURCE_FRONTEND_DIR) && defined(QM_BUILD_DIR)
    std::error_code ec;
    const auto exeDir = std::filesystem::weakly_canonical(nimbra::ExecutableDir(), ec);
    if (!ec && exeDir == std::filesystem::weakly_canonical(QM_BUILD_DIR, ec)) {
        return QM_SOURCE_FRONTEND_DIR;
    }
#endif
    return {};
}

}  // namespace

nimbra::AppConfig QuillmereConfig() {
    nimbra::AppConfig config;
    config.name = "quillmere";
    config.appId = kAppId;
    config.version = kVersion;
    config.title = "Quillmere";
    config.language = "zh-CN";
    config.width = 1120;
    config.height = 760;
    // The frame at its largest (1080×700) with the page's margins: past that the page is
    // zoomed, so a full-HD screen shows larger text rather than a small frame in the middle.
    config.scale = {1148, 768, 2.0};
    config.center = true;
    config.darkTheme = true;
    config.devTools = true;
    config.url = std::string(nimbra::kAppOrigin) + "/index.html";
    config.backgroundColor = 0x000B1117;
    config.staticFolder = developerStaticFolder();
    return config;
}

int RunProgram(std::span<const nimbra::EmbeddedFile> resources, bool automation) {
    nimbra::WriteBootLog("=== boot start ===");
    const std::filesystem::path progressPath = progressFilePath();
    nimbra::EnsurePrivateDir(progressPath.parent_path());
    // Two copies on one data folder would each save their own store over the other's.
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const nimbra::InstanceLock lock(progressPath.parent_path() / "quillmere.lock",
                                    runtimeDir && runtimeDir[0] == '/'
                                        ? std::filesystem::path(runtimeDir)
                                        : std::filesystem::path());
    if (lock.state() == nimbra::InstanceLock::State::HeldElsewhere) {
        nimbra::WriteBootLog("another copy is running: exit");
        nimbra::ShowStartupNotice("Quillmere",
                                  "Quillmere 已经打开了。\nQuillmere is already open.");
        return kAlreadyRunning;
    }
    if (lock.state() == nimbra::InstanceLock::State::Unavailable) {
        nimbra::WriteBootLog("lock file unavailable (" + lock.error() + "): running unlocked");
    } else if (!lock.error().empty()) {
        nimbra::WriteBootLog("lock file unavailable (" + lock.error() + "): held by " +
                             lock.file().string());
    }

    nimbra::HostOptions options;
    options.automation = automation;
    for (const nimbra::EmbeddedFile& icon : EmbeddedIcons()) {
        options.iconPngs.emplace_back(icon.data, icon.size);
    }
    nimbra::HostApp app(QuillmereConfig(), resources, std::move(options));
    WordService service(app.Vfs(), [progressPath] { return progressPath; });
    registerCommands({service, app.Registry(), app});
    nimbra::CommandRegistry& bridge = app.Registry();
    service.sync().begin(
        [&bridge](const SyncOutcome& outcome) {
            bridge.Emit("sync.done", syncOutcomeJson(outcome));
        },
        &service.records().localChanges());
    const SpeechRoute speechRoute(app.Vfs(), service.speech(), service.recordings().folder());

    // The word lists and the progress file are read while the page loads, on the command
    // thread: every command comes after the start.
    const auto startService = [&] {
        const std::string extracted = extractWordArchive(app.Vfs(), nimbra::AppTempDir());
        const std::string wordsDir = extracted.empty() ? findWordsDirectory() : extracted;
        const std::string startBook = service.start(wordsDir);

        nimbra::WriteBootLog("extracted=" + (extracted.empty() ? "(none/fallback)" : extracted));
        nimbra::WriteBootLog("words_dir=" + wordsDir);
        nimbra::WriteBootLog("registry_count=" + std::to_string(service.library().lists().size()));
        nimbra::WriteBootLog("def=" + startBook + " activeSize=" +
                             std::to_string(service.session().active().entries.size()));
        nimbra::WriteBootLog("vfsPaths=" + std::to_string(app.Vfs().Paths().size()));
    };
    const int exitCode = app.Run(startService);
    app.FinishCommands();
    // The answers not yet sent go now, for a few seconds at most: the window is gone already.
    service.sync().finish(std::chrono::seconds(5));
    service.takeSynced();
    // Every change was saved when it was made; only a failed save is tried once more.
    if (service.records().unsaved() && !service.records().save().saved) {
        nimbra::WriteBootLog("progress could not be saved at exit");
    }
    return exitCode;
}

}  // namespace quillmere
