// Every command the page may send, declared once: its arguments (decoded at the door by
// nimbra::Args), the shape of its answer and whether it saves. The page reads the same
// declarations from the boot answer; tests check real and faked answers against them.
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands.h"
#include "progress/settings_schema.h"

namespace quillmere {
namespace {

using nimbra::ArgSpec;
using nimbra::KeySpec;
using K = nimbra::Kind;

using Handler = Json (*)(const CommandContext&, const Args&);

// One row of the table. The spec is plain data that contractJson copies out for the page, while
// the handler pointer stays in this program, so a new command needs both filled in together in the
// one row.
struct Command {
    nimbra::CommandSpec spec;
    Handler handler;
};

// What the main screen shows after an answer, a reset or a restore (noteCounts). Without a
// history the page counts today's words itself.
constexpr KeySpec kCounts[] = {{"today", K::Integer, false},
                               {"mastered", K::Integer},
                               {"total", K::Integer},
                               {"due", K::Integer}};

// The order carries no meaning, but the spelling does: these texts go to the page in the contract
// and arrive back as argument values, so renaming one changes both sides. "ask" must stay in the
// list because kImportArgs falls back to it.
constexpr std::string_view kConflicts[] = {"ask", "replace", "keepBoth"};
constexpr std::string_view kPurposes[] = {"import",       "restore",    "exportProgress",
                                          "exportErrors", "exportList", "printSheet",
                                          "syncFolder"};
constexpr std::string_view kSheetSources[] = {"book", "errors", "today"};

// Shared by the plain path commands, the preview and the import, so that the three agree on the
// name and on its being required. sheet.print declares a path of its own because there it may be
// left out.
constexpr ArgSpec kPath = {.name = "path", .required = true};
constexpr ArgSpec kPathOnly[] = {kPath};
// word.next and word.undo both take this, so a request without a mode is treated as "spelling" by
// either.
constexpr ArgSpec kMode[] = {{.name = "mode", .choices = kModes, .fallbackText = "spelling"}};
// Neither argument is required here, unlike the id in kGradeArgs and kBookId, so the handlers of
// word.known and word.skip have to cope with a missing id or slot.
constexpr ArgSpec kIdAndSlot[] = {{.name = "id"}, {.name = "slot", .kind = K::Integer}};
constexpr ArgSpec kBookId[] = {{.name = "id", .required = true}};

// The two counters are bounded to what a signed 32-bit integer holds. The bounds are floating
// point, as the 1e6 in kSheetWordsArgs shows, and a double holds 2147483647 exactly, so the upper
// bound loses nothing. Time and slot carry no bounds here, so their handler cannot count on any
// from the declaration.
constexpr ArgSpec kGradeArgs[] = {
    {.name = "id", .required = true},
    {.name = "typed", .required = true},
    {.name = "errorCount", .kind = K::Integer, .low = 0, .high = INT32_MAX},
    {.name = "hints", .kind = K::Integer, .low = 0, .high = INT32_MAX},
    {.name = "elapsedMs", .kind = K::Number},
    {.name = "slot", .kind = K::Integer},
    {.name = "action"},  // the event that finished the word, for the page's own use
};
// The range is read from the newPerDay rule at compile time, so a change to that setting's limits
// moves this command's limits too. With no count given the value is kMoreNewWords, which is 10,
// and the rule's range should keep containing it.
constexpr ArgSpec kMoreNewArgs[] = {{.name = "count",
                                     .kind = K::Integer,
                                     .low = settingRule("newPerDay").low,
                                     .high = settingRule("newPerDay").high,
                                     .fallbackNumber = kMoreNewWords}};
constexpr ArgSpec kPinArgs[] = {{.name = "on", .kind = K::Boolean, .required = true}};
constexpr ArgSpec kSpeakArgs[] = {{.name = "text", .required = true},
                                  {.name = "slow", .kind = K::Boolean}};
// `fields`: a flashcard package's fields as the learner took them (kFieldRoles).
constexpr ArgSpec kPreviewArgs[] = {
    kPath, {.name = "rows", .kind = K::List}, {.name = "fields", .kind = K::List}};
// Takes the same path, rows and fields as kPreviewArgs, so what was sent for a preview can be sent
// again unchanged to import. With no onConflict the value is "ask", and the answer has a
// "conflict" key to report a name already taken.
constexpr ArgSpec kImportArgs[] = {
    kPath,
    {.name = "rows", .kind = K::List},
    {.name = "fields", .kind = K::List},
    {.name = "onConflict", .choices = kConflicts, .fallbackText = "ask"}};
constexpr ArgSpec kChooseArgs[] = {{.name = "purpose", .required = true, .choices = kPurposes}};
// Counting starts at 1, not 0. With neither number given, from is 1 and count is 50, which asks
// for words 1 to 50; from 51 with the same count asks for 51 to 100. One request is limited to
// 2000 words.
constexpr ArgSpec kSheetWordsArgs[] = {
    {.name = "source", .required = true, .choices = kSheetSources},
    {.name = "from", .kind = K::Integer, .low = 1, .high = 1e6, .fallbackNumber = 1},
    {.name = "count", .kind = K::Integer, .low = 1, .high = 2000, .fallbackNumber = 50}};
constexpr ArgSpec kSheetPrintArgs[] = {{.name = "path"}};  // none: to the printer

constexpr std::string_view kSyncKinds[] = {"webdav", "folder"};
// The password is kept in the desktop's secret store, never in a file: empty keeps the one
// there is.
constexpr ArgSpec kSyncConfigureArgs[] = {{.name = "kind", .required = true, .choices = kSyncKinds},
                                          {.name = "address"},
                                          {.name = "account"},
                                          {.name = "password"},
                                          {.name = "folder"},
                                          {.name = "name"}};
// Status, configure and off share this shape, so the page can redraw from any of the three. The
// password itself has no key here. Note that passwordKept is a text, not a yes or no, unlike
// needsPassword beside it.
constexpr KeySpec kSyncAnswer[] = {{"on", K::Boolean},        {"kind", K::Text},
                                   {"address", K::Text},      {"account", K::Text},
                                   {"folder", K::Text},       {"name", K::Text},
                                   {"running", K::Boolean},   {"needsPassword", K::Boolean},
                                   {"passwordKept", K::Text}, {"secretStore", K::Boolean},
                                   {"last", K::Object},       {"changed", K::Boolean},
                                   {"settings", K::Object}};
constexpr KeySpec kSyncNowAnswer[] = {{"started", K::Boolean}};
// The named voices of recordings ({name, words}), and the files a backup would carry.
constexpr KeySpec kRecordingsAnswer[] = {
    {"voices", K::List}, {"files", K::Integer}, {"bytes", K::Integer}};

// boot is declared with the counts as well, so these are not all of its keys. A false third field,
// as on progressNotice, marks a key that may be absent; a key without it must be in the answer.
constexpr KeySpec kBootAnswer[] = {
    {"version", K::Text},    {"book", K::Text},
    {"bookName", K::Text},   {"firstStart", K::Boolean},
    {"history", K::Object},  {"settings", K::Object},
    {"contract", K::Object}, {"progressNotice", K::Text, false},
};
constexpr KeySpec kPinAnswer[] = {{"on", K::Boolean}};
// Only visemes must be present, and an answer with no mouth shapes still needs an empty list
// there. The page has to manage without a url, a recording or a length.
constexpr KeySpec kSpeakAnswer[] = {{"url", K::Text, false},
                                    // A recording of the word, played before the voice's.
                                    {"recording", K::Text, false},
                                    {"seconds", K::Number, false},
                                    {"voice", K::Text, false},
                                    {"visemes", K::List}};
// One shape serves two cases, a word to practise and a day that is done, so everything but the id
// is optional. Even the answer for a finished day must carry an id of type text.
constexpr KeySpec kWordAnswer[] = {
    {"id", K::Text},
    {"spelling", K::Text, false},
    {"pos", K::Text, false},
    {"meaning", K::Text, false},
    {"phrases", K::Text, false},
    {"phonetic", K::Text, false},
    {"example", K::Text, false},
    {"slot", K::Integer, false},
    {"mode", K::Text, false},
    {"show", K::Text, false},
    // The day is done: what comes tomorrow.
    {"done", K::Boolean, false},
    {"finished", K::Boolean, false},
    {"dueTomorrow", K::Integer, false},
    {"newToday", K::Integer, false},
    {"unmet", K::Integer, false},
    {"more", K::Integer, false},
    {"nextReview", K::Integer, false},
};
constexpr KeySpec kGradeAnswer[] = {{"correct", K::Boolean}, {"clean", K::Boolean}};
// An answer without "word" is well formed, so the page must test for it before showing anything.
constexpr KeySpec kUndoAnswer[] = {{"word", K::Object, false}};
constexpr KeySpec kMoreNewAnswer[] = {{"allowed", K::Integer}};
constexpr KeySpec kSaveAnswer[] = {{"path", K::Text}, {"at", K::Integer}};
constexpr KeySpec kBookListAnswer[] = {
    {"id", K::Text},          {"name", K::Text},        {"level", K::Text},
    {"total", K::Integer},    {"learning", K::Integer}, {"young", K::Integer},
    {"mastered", K::Integer}, {"path", K::Text},        {"own", K::Boolean}};
constexpr KeySpec kBookAnswer[] = {
    {"id", K::Text}, {"name", K::Text}, {"total", K::Integer}, {"mastered", K::Integer}};
constexpr KeySpec kRemoveAnswer[] = {
    {"book", K::Text}, {"name", K::Text}, {"total", K::Integer}, {"mastered", K::Integer}};
// Every key is optional because one shape covers packages, pronunciation packs, spreadsheets,
// documents and word lists. A missing key is therefore never a mismatch, and the page tells the
// cases apart by which keys are there.
constexpr KeySpec kPreviewAnswer[] = {
    // A flashcard package's fields: name, sample and role of each; its notes of other types.
    {"fields", K::List, false},
    {"otherNotes", K::Integer, false},
    // A package of several decks: each deck's list name and its notes.
    {"decks", K::List, false},
    // A pronunciation pack: its recordings, the voice they make, and how many words of the open
    // book they cover.
    {"pack", K::Boolean, false},
    {"voice", K::Text, false},
    {"covered", K::Integer, false},
    {"book", K::Text, false},
    // A spreadsheet or a document, for the page to read first.
    {"sheet", K::Text, false},
    {"kind", K::Text, false},
    {"name", K::Text, false},
    {"exists", K::Boolean, false},
    {"encoding", K::Text, false},
    {"columns", K::List, false},
    {"total", K::Integer, false},
    {"rows", K::List, false},
    {"skipped", K::Integer, false},
    {"skippedLines", K::List, false},
    {"filled", K::Integer, false},
    {"phonetics", K::Integer, false},
};
// Only the name is required, since a conflict, several decks, a pack and a single list all answer
// in this shape. In particular "id" cannot be relied on: a conflict or a pack makes no list to
// identify.
constexpr KeySpec kImportAnswer[] = {
    // Not a failure: a list of that name is there already.
    {"conflict", K::Boolean, false},
    // A package of several decks made a list of each: their ids, names and totals.
    {"lists", K::List, false},
    // A pronunciation pack's recordings were kept as a named voice; no list was made.
    {"pack", K::Boolean, false},
    {"voice", K::Text, false},
    {"name", K::Text},
    {"id", K::Text, false},
    {"total", K::Integer, false},
    {"level", K::Text, false},
    {"encoding", K::Text, false},
    {"skipped", K::Integer, false},
    {"filled", K::Integer, false},
    {"phonetics", K::Integer, false},
    // Recorded pronunciations kept from a flashcard package.
    {"recordings", K::Integer, false},
};
// The totals and lists are required even when "available" is false, so a handler without a history
// still has to fill them with empty values rather than leave them out.
constexpr KeySpec kHistoryAnswer[] = {{"available", K::Boolean},
                                      {"date", K::Text},
                                      {"goal", K::Integer},
                                      {"today", K::Object},
                                      {"streak", K::Integer},
                                      {"days", K::List},
                                      {"wrongWords", K::List},
                                      {"historyError", K::Text, false},
                                      {"preparing", K::Boolean, false}};
constexpr KeySpec kScheduleAnswer[] = {{"due", K::List}, {"books", K::List}};
constexpr KeySpec kErrorsAnswer[] = {{"available", K::Boolean},
                                     {"total", K::Integer},
                                     {"words", K::List},
                                     {"historyError", K::Text, false},
                                     {"preparing", K::Boolean, false}};
// Shared by stats.memory and memory.fit, so starting a fit and asking about it are read by the
// page in the same way. The first four keys must be there in every state; the figures may be
// missing.
constexpr KeySpec kMemoryAnswer[] = {{"available", K::Boolean},
                                     {"working", K::Boolean},
                                     {"scheduler", K::Text},
                                     {"needed", K::Integer},
                                     {"preparing", K::Boolean, false},
                                     {"readError", K::Text, false},
                                     {"judged", K::Integer, false},
                                     {"model", K::Object, false},
                                     {"ease", K::Object, false},
                                     {"retention30", K::Number, false},
                                     {"predicted30", K::Number, false},
                                     {"reviews30", K::Integer, false},
                                     {"fit", K::Object, false}};
constexpr KeySpec kExportAnswer[] = {{"started", K::Boolean}};
constexpr KeySpec kRestoreAnswer[] = {{"words", K::Integer},   {"history", K::Boolean},
                                      {"keptAs", K::Text},     {"lists", K::Integer},
                                      {"book", K::Text},       {"bookName", K::Text},
                                      {"settings", K::Object}, {"recordings", K::Integer}};
constexpr KeySpec kWordsAnswer[] = {{"words", K::Integer}};
constexpr KeySpec kSheetAnswer[] = {{"title", K::Text},
                                    {"date", K::Text},
                                    {"total", K::Integer},
                                    {"from", K::Integer},
                                    {"words", K::List}};

// settings.set takes each setting the learner sets, by its rule; it answers all of them.
nimbra::Kind kindOf(const SettingRule& rule) {
    // rule.member is a variant of pointers to members of Settings, and the visit picks the kind
    // from the type of the member pointed to. The kind thus follows the struct, with no second
    // list to keep in step.
    return std::visit(
        [](auto member) {
            using Value = std::remove_cvref_t<decltype(Settings{}.*member)>;
            // Applying the pointer to a temporary Settings gives a reference type, for example
            // bool&& for a bool member. Without the stripping above, none of these comparisons
            // would match and every setting would be declared an integer.
            if constexpr (std::is_same_v<Value, std::string>) return K::Text;
            if constexpr (std::is_same_v<Value, bool>) return K::Boolean;
            if constexpr (std::is_same_v<Value, double>) return K::Number;
            // Reached for each type not named above, so a member of a new non-integer type needs
            // its own line before this one.
            return K::Integer;
        },
        rule.member);
}

// Built on the first call and then kept for the life of the program, so later calls return the
// same vector. The rules supply range, choices and refusal text, which keeps the declaration in
// step with the settings schema.
const std::vector<ArgSpec>& settingArgs() {
    static const std::vector<ArgSpec> args = [] {
        std::vector<ArgSpec> out;
        for (const SettingRule& rule : kSettingsFields) {
            // Settings the program keeps for itself are not accepted as arguments, though
            // settingKeys still lists them in the answer.
            if (!rule.learnerSets) continue;
            // No argument is marked required and none has a fallback, so a request may carry a
            // single setting without the others being filled in.
            out.push_back({.name = rule.key,
                           .kind = kindOf(rule),
                           .low = rule.low,
                           .high = rule.high,
                           .choices = rule.choices,
                           .refusal = rule.refusal});
        }
        return out;
    }();
    return args;
}

// Unlike settingArgs this leaves nothing out, since the answer holds all settings. The vector is
// static because the table passes it on as a span: a local one would leave the table pointing at
// freed memory.
const std::vector<KeySpec>& settingKeys() {
    static const std::vector<KeySpec> keys = [] {
        std::vector<KeySpec> out;
        for (const SettingRule& rule : kSettingsFields) out.push_back({rule.key, kindOf(rule)});
        return out;
    }();
    return keys;
}

const std::vector<Command>& commands() {
    using nimbra::AnswerSpec;
    // For an answer with just its own keys. Passing {} declares an object with no keys of its own.
    constexpr auto one = [](std::span<const KeySpec> keys) { return AnswerSpec{K::Object, keys}; };
    // Adds kCounts as a separate list, so the counts need not be repeated in each answer. The
    // handler of such a row must put in mastered, total and due, which noteCounts is there to do;
    // today may be absent.
    constexpr auto counted = [](std::span<const KeySpec> keys) {
        return AnswerSpec{K::Object, keys, kCounts};
    };
    // Each row reads name, arguments, answer, an optional true for a command that saves, then the
    // handler. Names must be unique, because the lookup stops at the first match and a second row
    // of the same name would never be reached. book.list is the one answer that is a list, and its
    // keys are those of an entry.
    static const std::vector<Command> table = {
        {{"boot", {}, counted(kBootAnswer)}, bootCommand},
        {{"boot.shown", {}, one({})}, bootShown},
        {{"word.next", kMode, one(kWordAnswer)}, wordNext},
        {{"word.grade", kGradeArgs, counted(kGradeAnswer), true}, wordGrade},
        {{"word.known", kIdAndSlot, counted({}), true}, wordKnown},
        {{"word.skip", kIdAndSlot, counted({}), true}, wordSkip},
        {{"word.undo", kMode, counted(kUndoAnswer), true}, wordUndo},
        {{"word.moreNew", kMoreNewArgs, one(kMoreNewAnswer)}, wordMoreNew},
        {{"progress.save", {}, one(kSaveAnswer), true}, progressSave},
        {{"progress.reset", {}, counted({}), true}, progressReset},
        {{"book.list", {}, {K::List, kBookListAnswer}}, bookList},
        {{"book.switch", kBookId, one(kBookAnswer), true}, bookSwitch},
        {{"book.preview", kPreviewArgs, one(kPreviewAnswer)}, bookPreview},
        {{"book.import", kImportArgs, one(kImportAnswer)}, bookImport},
        {{"book.remove", kBookId, one(kRemoveAnswer)}, bookRemove},
        {{"book.export", kPathOnly, one(kWordsAnswer)}, bookExport},
        {{"speak", kSpeakArgs, one(kSpeakAnswer)}, speakCommand},
        {{"window.pin", kPinArgs, one(kPinAnswer), true}, windowPin},
        {{"settings.set", settingArgs(), one(settingKeys()), true}, settingsSet},
        {{"stats.history", {}, one(kHistoryAnswer)}, statsHistory},
        {{"stats.schedule", {}, one(kScheduleAnswer)}, statsSchedule},
        {{"errors.list", {}, one(kErrorsAnswer)}, errorsList},
        {{"stats.memory", {}, one(kMemoryAnswer)}, statsMemory},
        {{"memory.fit", {}, one(kMemoryAnswer)}, memoryFit},
        {{"progress.export", kPathOnly, one(kExportAnswer)}, progressExport},
        {{"progress.restore", kPathOnly, counted(kRestoreAnswer)}, progressRestore},
        {{"progress.exportErrors", kPathOnly, one(kWordsAnswer)}, progressExportErrors},
        {{"file.choose", kChooseArgs, one({})}, fileChoose},
        {{"sheet.words", kSheetWordsArgs, one(kSheetAnswer)}, sheetWords},
        {{"sheet.print", kSheetPrintArgs, one({})}, sheetPrint},
        {{"recordings.status", {}, one(kRecordingsAnswer)}, recordingsStatus},
        {{"sync.status", {}, counted(kSyncAnswer), true}, syncStatus},
        {{"sync.configure", kSyncConfigureArgs, counted(kSyncAnswer), true}, syncConfigure},
        {{"sync.now", {}, one(kSyncNowAnswer)}, syncNow},
        {{"sync.off", {}, counted(kSyncAnswer), true}, syncOff},
    };
    return table;
}

// Answers checked against their declarations as they go out: on for tests.
bool gCheckAnswers = false;

}  // namespace

// Finds the row by name and wraps its handler in the decoding and the optional answer check.
// registerCommands goes through here too, so a handler fetched singly behaves just as a registered
// one does.
nimbra::CommandHandler commandHandler(const CommandContext& ctx, std::string_view name) {
    for (const Command& command : commands()) {
        if (command.spec.name != name) continue;
        // The returned function outlives this call and keeps this pointer, which stays valid
        // because the table is static and const and its rows never move.
        const nimbra::CommandSpec* spec = &command.spec;
        const Handler handler = command.handler;
        // ctx is copied, but it consists of references, so the service, the bridge and the window
        // must all outlive the returned function.
        return [ctx, spec, handler](const Json& raw) {
            // The arguments are decoded before the handler is entered, so if decoding throws, the
            // command has had no effect yet.
            Json answer = handler(ctx, Args(*spec, raw));
            // Read at each call rather than when the handler is made, so switching the check also
            // affects commands already registered. It comes after the handler has run: a mismatch
            // fails the answer but does not undo what the command did.
            if (gCheckAnswers) {
                // An empty text means that the answer fits its declaration.
                const std::string problem = nimbra::AnswerProblem(*spec, answer);
                if (!problem.empty())
                    throw std::logic_error("answer unlike its declaration: " + problem);
            }
            return answer;
        };
    }
    // An unknown name gives an empty handler, not an exception, so the caller must test the result
    // before calling it.
    return {};
}

// The name is copied into a string for the registry, and the handler is looked up again by that
// name. The objects behind ctx must live as long as the registry may call these commands.
void registerCommands(const CommandContext& ctx) {
    for (const Command& command : commands())
        ctx.bridge.Register(std::string(command.spec.name), commandHandler(ctx, command.spec.name));
}

// Sets one flag for the whole process, not for a single context, so a test that turns it on
// affects later tests until it is turned off. The flag is a plain bool, so set it while no other
// thread is running commands.
void checkAnswersAgainstContract(bool on) {
    gCheckAnswers = on;
}

// Built once on the first call and returned by reference afterwards. It depends on the table and
// the schema alone, not on the learner's current settings, so keeping one copy cannot go stale.
const Json& contractJson() {
    static const Json contract = [] {
        std::vector<nimbra::CommandSpec> specs;
        for (const Command& command : commands()) specs.push_back(command.spec);
        Json settings = Json::array();
        const Settings defaults;
        for (const SettingRule& rule : kSettingsFields) {
            // The same filter as in settingArgs, so the page is told of exactly those settings
            // that settings.set declares as arguments.
            if (!rule.learnerSets) continue;
            Json row = {{"key", rule.key}, {"kind", nimbra::KindName(kindOf(rule))}};
            // The default comes from a freshly constructed Settings. Going through the member
            // pointer keeps its type, so a bool becomes a JSON boolean and a text a JSON string,
            // in agreement with "kind".
            std::visit([&](auto member) { row["default"] = defaults.*member; }, rule.member);
            if (!rule.choices.empty())
                row["choices"] =
                    Json(std::vector<std::string>(rule.choices.begin(), rule.choices.end()));
            // Equal bounds stand for no range. A rule with 0 and 0 writes neither key, while one
            // with 1 and 200 writes both, so the page must take missing bounds as no limit.
            if (rule.low < rule.high) {
                row["low"] = rule.low;
                row["high"] = rule.high;
            }
            if (!rule.refusal.empty()) row["refusal"] = rule.refusal;
            settings.push_back(std::move(row));
        }
        // The version goes with the declarations so that a page can compare it before relying on
        // the rest. Raise kContractVersion when the form of this object changes, not when a
        // command is merely added.
        return Json{{"version", kContractVersion},
                    {"commands", nimbra::ContractJson(specs)},
                    {"settings", std::move(settings)}};
    }();
    return contract;
}

}  // namespace quillmere
