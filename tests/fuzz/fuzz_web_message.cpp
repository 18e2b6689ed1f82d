// Any page message from any sender, against the real command set on a service over scratch
// folders. Input: the sender's address, a line feed, then the message text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/commands.h"
#include "base/json_read.h"
#include "fuzz_support.h"
#include "host/virtual_fs.h"
#include "host/web_message.h"

namespace {

struct App {
    App()
        : folder(fuzz_support::ScratchFolder("web-message")),
          service(vfs, [this] { return folder / "data" / "words.json"; }) {
        std::filesystem::create_directories(folder / "data");
        vfs.Add("/words/cet6.txt",
                "apple\tn::苹果\t\r\nmap\tn::地图\tmap out::规划\r\nmap\tv::绘制\t\r\n", "");
        vfs.Add("/words/托福.txt", "# 托福\nbe\tv::是\n", "");
        service.start((folder / "words").string());
        registry.SetScriptRunner([](const std::string& script) {
            if (script.empty()) std::abort();  // every event must reach the page as a script
        });
        quillmere::registerCommands({service, registry, window});
        // The commands that read or write the file the page names take it inside the scratch
        // folder here: a fuzzed path must not reach the machine's own files.
        for (const char* name :
             {"book.import", "progress.export", "progress.restore", "progress.exportErrors"}) {
            const nimbra::CommandHandler handler =
                quillmere::commandHandler({service, registry, window}, name);
            registry.Register(name, [this, handler](const nlohmann::json& args) {
                nlohmann::json inside = args;
                if (args.is_object() && args.contains("path") && args["path"].is_string()) {
                    const std::string name =
                        std::filesystem::path(args["path"].get<std::string>()).filename().string();
                    inside["path"] = (folder / "files" / name).string();
                }
                return handler(inside);
            });
        }
        std::filesystem::create_directories(folder / "files");
    }
    std::filesystem::path folder;
    nimbra::VirtualFS vfs;
    nimbra::CommandRegistry registry;
    nimbra::NoWindow window;
    quillmere::WordService service;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static App* app = new App();  // one program, as a real session: state carries across inputs
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    int replies = 0;
    // As the gate forwards it: the sender's origin, a line feed, the invoke.
    nimbra::HandleGateMessage(app->registry, input, [&](const std::string& reply) {
        ++replies;
        (void)nimbra::ParseJson(reply);  // every reply is valid JSON
    });
    if (replies > 1) std::abort();  // at most one reply per message
    return 0;
}
