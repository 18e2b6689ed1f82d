// The program's command set over private folders, driven the way the page drives it: invoke
// messages through HandleWebMessage, replies and event scripts recorded in arrival order.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands.h"
#include "host/virtual_fs.h"
#include "host/web_message.h"
#include "temp_dir.h"

namespace testing_support {

// Whether an answer that Invoke gave is a result, not a failure.
inline bool Succeeded(const nlohmann::json& answer) {
    return !(answer.is_object() && answer.value("ok", true) == false && answer.contains("error"));
}

struct FakeWindow : nimbra::WindowControl {
    std::vector<std::string> calls;
    void SetTopmost(bool on) override { calls.push_back(on ? "topmost on" : "topmost off"); }
    void ApplyAppIcon() override { calls.push_back("icon"); }
    void DetachInputMethod() override { calls.push_back("detach ime"); }
    void ConnectToDesktop() override { calls.push_back("desktop"); }
    // Answers with `chosen` at once, as if picked in the dialog.
    bool ChooseFile(const nimbra::FileChoice& choice,
                    std::function<void(const std::string&)> done) override {
        calls.push_back("choose " + choice.title + (choice.save ? " save " : " open ") +
                        choice.suggestedName);
        done(chosen);
        return true;
    }
    // Answers with `printError` at once.
    bool PrintPage(const std::string& pdfPath,
                   std::function<void(const std::string&)> done) override {
        calls.push_back("print " + pdfPath);
        done(printError);
        return true;
    }
    std::string chosen;
    std::string printError;
};

class CommandHarness {
  public:
    using Json = nlohmann::json;

    // `wordsDir` empty: the built-in lists of the source tree.
    explicit CommandHarness(const std::filesystem::path& dataDir, std::string wordsDir = "",
                            quillmere::LearnerRecords::HistoryOpener openHistory = {})
        : dataDir_(dataDir),
          wordsDir_(wordsDir.empty() ? QM_SOURCE_DIR "/words" : wordsDir),
          openHistory_(std::move(openHistory)) {
        Start();
    }

    // A fresh service from what is on disk, as at a start of the program.
    void Start() {
        service_.reset();  // first: a backup it is still writing reports to the old registry
        registry_ = std::make_unique<nimbra::CommandRegistry>();
        service_ = std::make_unique<quillmere::WordService>(
            vfs_, [this] { return dataDir_ / "Quillmere" / "words.json"; }, [this] { return now; });
        if (openHistory_) service_->records().setHistoryOpener(openHistory_);
        service_->start(wordsDir_);
        // Events may come from the backup thread.
        registry_->SetScriptRunner([this](const std::string& s) {
            std::lock_guard lock(pageMutex_);
            page.push_back("event " + s);
        });
        quillmere::checkAnswersAgainstContract(true);
        quillmere::registerCommands({*service_, *registry_, window});
        nimbra::CommandRegistry* registry = registry_.get();
        service_->sync().begin(
            [registry](const quillmere::SyncOutcome& o) {
                registry->Emit("sync.done", quillmere::syncOutcomeJson(o));
            },
            &service_->records().localChanges(), syncEvery);
    }

    // Sends one invoke and answers its result, or {"ok": false, "error": ...} for a failure;
    // null when no reply came.
    Json Invoke(const std::string& cmd, const Json& args = Json::object()) {
        const Json message = {{"id", ++id_}, {"cmd", cmd}, {"args", args}};
        Json result;
        nimbra::HandleWebMessage(
            *registry_, message.dump(), "app://quillmere/index.html", [&](const std::string& text) {
                page.push_back("reply " + text);
                const Json reply = Json::parse(text);
                lastKind = reply.value("kind", "");
                result = reply.at("ok") == true ? reply.at("result")
                                                : Json{{"ok", false}, {"error", reply.at("error")}};
            });
        return result;
    }

    // Event payloads of one name, in order, taken from the page log.
    std::vector<Json> Events(const std::string& name) {
        std::lock_guard lock(pageMutex_);
        std::vector<Json> out;
        for (const std::string& entry : page) {
            const std::string prefix = "event __nimbra_internal_emit(";
            if (entry.rfind(prefix, 0) != 0) continue;
            const Json e =
                Json::parse(entry.substr(prefix.size(), entry.size() - prefix.size() - 2));
            if (e.at("event") == name) out.push_back(e.at("data"));
        }
        return out;
    }

    // A backup is written on a thread of its own: this waits for it and answers what the
    // program told the page when it was done ({"ok": false, ...} when it was refused).
    Json Export(const std::filesystem::path& target) {
        const Json started = Invoke("progress.export", {{"path", target.string()}});
        if (started.value("started", false) != true) return started;
        service_->backups().wait();
        const std::vector<Json> done = Events("progress.exported");
        return done.empty() ? Json() : done.back();
    }

    quillmere::WordService& service() { return *service_; }
    nimbra::VirtualFS& vfs() { return vfs_; }
    std::filesystem::path ProgressPath() const { return dataDir_ / "Quillmere" / "words.json"; }
    Json SavedDocument() const { return Json::parse(ReadFile(ProgressPath())); }

    std::int64_t now = 1'700'000'000;
    // Between syncs while answers wait, for the worker of the next Start().
    std::chrono::seconds syncEvery{300};
    std::string lastKind;           // the last failure's kind: refusal, argument or internal
    std::vector<std::string> page;  // under pageMutex_ while a backup may be written
    FakeWindow window;

  private:
    std::filesystem::path dataDir_;
    std::string wordsDir_;
    quillmere::LearnerRecords::HistoryOpener openHistory_;
    nimbra::VirtualFS vfs_;
    std::unique_ptr<nimbra::CommandRegistry> registry_;
    std::unique_ptr<quillmere::WordService> service_;
    int id_ = 0;
    std::mutex pageMutex_;
};

}  // namespace testing_support
