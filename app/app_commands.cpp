// The window's own commands (the start, the pin, a word said) and what every command shares.
#include <malloc.h>

#include <stdexcept>
#include <utility>

#include "app/commands.h"
#include "app/speech_route.h"
#include "base/boot_log.h"
#include "base/file_uri.h"
#include "base/json_read.h"
#include "base/utf8.h"
#include "speech/speech_address.h"
#include "speech/viseme.h"

namespace quillmere {

namespace {
// "speak" says one word: a longer text is cut, so no answer waits on a novel.
constexpr std::size_t kMaxSpokenBytes = 256;
}  // namespace

Json learnerRefusals(const std::function<Json()>& act) {
    try {
        return act();
    } catch (const nimbra::ArgumentError&) {
        throw;  // the page's fault, named with the command
    } catch (const std::invalid_argument& e) {
        throw nimbra::Refusal(e.what());
    } catch (const nimbra::Refusal&) {
        throw;
    } catch (const std::runtime_error& e) {
        throw nimbra::Refusal(e.what());
    }
}

std::filesystem::path requiredPath(const Args& args) {
    const std::string path = nimbra::PathFromPage(args.text("path"));
    if (path.empty()) throw std::invalid_argument("没有指定文件");
    return path;
}

void noteCounts(Json& answer, WordService& service) {
    // Without a history (or while it is upgraded) the page counts the session's answers itself.
    if (!service.records().historyPreparing() && service.records().historyAvailable())
        answer["today"] = service.records().wordsToday();
    answer["mastered"] = service.session().mastered();
    answer["total"] = service.session().total();
    answer["due"] = service.records().dueToday();
}

void noteSave(Json& answer, const SaveOutcome& save) {
    if (save.saved) return;
    answer["saved"] = false;
    answer["saveError"] = save.error;
}

Json bootCommand(const CommandContext& ctx, const Args&) {
    WordService& s = ctx.service;
    nimbra::WriteBootLog("boot called");
    ctx.window.DetachInputMethod();
    if (s.records().settings().alwaysOnTop) ctx.window.SetTopmost(true);
    const std::string& id = s.session().active().id;
    const BookInfo* book = s.session().findBook(id);
    Json history = {{"available", true}};
    if (s.records().historyPreparing()) {
        history = {{"available", false}, {"preparing", true}};
    } else if (!s.records().historyAvailable()) {
        history = {{"available", false}, {"error", s.records().historyError()}};
    }
    Json answer = {{"version", kVersion},
                   {"book", id},
                   {"bookName", book ? book->name : id},
                   {"firstStart", s.firstStart()},
                   {"history", std::move(history)},
                   {"settings", settingsToJson(s.records().settings())},
                   {"contract", contractJson()}};
    if (!s.records().progressNotice().empty())
        answer["progressNotice"] = s.records().progressNotice();
    noteCounts(answer, s);
    return answer;
}

// The page has painted its first word: the boot log times a start by what the learner saw,
// once a run whatever the page sends. What the start read only once (the lists it counted, the
// progress file's text) is handed back to the system then, not kept free in the heap. The
// window's icons (decoded pictures) and what it asks of the desktop wait until now: before, the
// main loop they hold is the one that hands WebKit's starting processes their work.
Json bootShown(const CommandContext& ctx, const Args&) {
    if (ctx.service.takeFirstShown()) {
        // What the other computers did: brought in once the first word is on screen.
        ctx.service.requestSyncSoon();
        nimbra::WriteBootLog("first word shown");
        malloc_trim(0);
        ctx.window.ApplyAppIcon();
        ctx.window.ConnectToDesktop();
    }
    return Json::object();
}

Json windowPin(const CommandContext& ctx, const Args& args) {
    const bool on = args.boolean("on");
    ctx.window.SetTopmost(on);
    Settings next = ctx.service.records().settings();
    next.alwaysOnTop = on;
    Json answer = {{"on", on}};
    noteSave(answer,
             ctx.service.records().setSettings(next));  // a failed save keeps it for the next one
    return answer;
}

Json speakCommand(const CommandContext& ctx, const Args& args) {
    std::string text = args.text("text");
    if (text.size() > kMaxSpokenBytes) text = nimbra::TruncateUtf8(text, kMaxSpokenBytes);
    const Settings& settings = ctx.service.records().settings();
    // A second "again" soon after the first asks for the word slower.
    const bool slow = args.boolean("slow");
    const SpeechRequest request{text, settings.voice,
                                stretchPermilleOf(speechStretch(settings.speechRate, slow))};
    // A recording the learner brought comes first; the voice's audio stays the one to fall
    // back on where the web view cannot play it.
    std::optional<std::string> recording;
    if (settings.recordingsFirst)
        recording = ctx.service.recordings().fileFor(text, settings.recordedVoice);
    // Said now for its length and mouth shapes; the page then fetches the audio, already made.
    if (const auto spoken =
            ctx.service.speech().speak(request.text, request.voice, request.stretch())) {
        Json visemes = Json::array();
        for (const auto& [time, viseme] : spoken->visemes) visemes.push_back({time, viseme});
        Json answer = {{"url", speechPath(request)},
                       {"seconds", spoken->seconds},
                       {"voice", settings.voice},
                       {"visemes", std::move(visemes)}};
        if (recording) answer["recording"] = std::string(kRecordingPrefix) + *recording;
        return answer;
    }
    // Not a word a voice can say (or no voice): the web view's speech tries, paced by letters.
    Json visemes = Json::array();
    for (const auto& [time, viseme] : visemeTimeline(text)) visemes.push_back({time, viseme});
    Json answer = {{"visemes", std::move(visemes)}};
    if (recording) answer["recording"] = std::string(kRecordingPrefix) + *recording;
    return answer;
}

Json recordingsStatus(const CommandContext& ctx, const Args&) {
    const Recordings& recordings = ctx.service.recordings();
    Json voices = Json::array();
    for (const auto& [name, words] : recordings.voices())
        voices.push_back({{"name", name}, {"words", words}});
    const auto [files, bytes] = recordings.footprint();
    return {{"voices", std::move(voices)}, {"files", files}, {"bytes", bytes}};
}

}  // namespace quillmere
