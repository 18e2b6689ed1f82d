// Sync's commands: where to sync and how it went, a sync now, sync off. The sync itself runs
// on its own thread (SyncWorker); what it brought in is taken in here, on the command thread.
#include "app/commands.h"
#include "progress/progress_store.h"
#include "sync/secret_store.h"

namespace quillmere {
namespace {

Json statusJson(WordService& s, bool changed) {
    const SyncWorker::Status st = s.sync().status();
    const SyncState& state = st.state;
    Json answer = {{"on", !state.target.kind.empty()},
                   {"kind", state.target.kind},
                   {"address", state.target.address},
                   {"account", state.target.account},
                   {"folder", state.target.folder},
                   {"name", state.name},
                   {"running", st.running},
                   {"needsPassword", st.needsPassword},
                   {"passwordKept", st.passwordKept},
                   {"secretStore", secretStoreAvailable()},
                   {"last", syncOutcomeJson(state.last)},
                   {"changed", changed},
                   {"settings", settingsToJson(s.records().settings())}};
    noteCounts(answer, s);
    return answer;
}

// A name other computers show: one line of at most 32 characters.
std::string deviceName(const std::string& name) {
    std::string out;
    std::size_t characters = 0;
    for (const char c : name) {
        if (c == '\n' || c == '\r' || c == '\t') continue;
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters > 32) break;
        out += c;
    }
    return out;
}

}  // namespace

Json syncOutcomeJson(const SyncOutcome& o) {
    return {{"at", o.at},     {"ok", o.ok},     {"error", o.error}, {"received", o.received},
            {"sent", o.sent}, {"from", o.from}, {"newer", o.newer}};
}

Json syncStatus(const CommandContext& ctx, const Args&) {
    WordService& s = ctx.service;
    return statusJson(s, s.takeSynced());
}

Json syncConfigure(const CommandContext& ctx, const Args& args) {
    WordService& s = ctx.service;
    SyncTarget target{args.text("kind"), args.text("address"), args.text("account"),
                      args.text("folder")};
    learnerRefusals([&] {
        s.sync().configure(target, args.text("password"), deviceName(args.text("name")));
        return Json();
    });
    s.requestSync();
    return statusJson(s, s.takeSynced());
}

Json syncNow(const CommandContext& ctx, const Args&) {
    WordService& s = ctx.service;
    s.requestSync();
    return {{"started", s.sync().on()}};
}

Json syncOff(const CommandContext& ctx, const Args&) {
    WordService& s = ctx.service;
    s.sync().turnOff();
    return statusJson(s, s.takeSynced());
}

}  // namespace quillmere
