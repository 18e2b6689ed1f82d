#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "app/commands.h"
#include "base/base64.h"
#include "base/json_read.h"
#include "base/utf8.h"
#include "library/anki_package.h"
#include "library/pronunciation_pack.h"

namespace quillmere {

Json bookList(const CommandContext& ctx, const Args&) {
    WordService& s = ctx.service;
    const auto counts = s.session().countsByBook();
    Json books = Json::array();
    for (const BookInfo& book : s.session().books()) {
        const auto it = counts.find(book.id);
        const PracticeSession::StageCounts c =
            it == counts.end() ? PracticeSession::StageCounts{} : it->second;
        books.push_back({{"id", book.id},
                         {"name", book.name},
                         {"level", book.level},
                         {"total", book.total},
                         {"learning", c.learning},
                         {"young", c.young},
                         {"mastered", c.mastered},
                         {"path", book.file.empty()     ? ""
                                  : book.folder.empty() ? "words/" + book.file
                                                        : book.folder + "/" + book.file},
                         {"own", !book.folder.empty()}});
    }
    return books;
}

Json bookSwitch(const CommandContext& ctx, const Args& args) {
    WordService& s = ctx.service;
    const std::string id = args.text("id");
    const auto save = s.session().switchTo(id);
    if (!save) throw nimbra::Refusal("没有这个词库：" + id.substr(0, 64));
    const std::string name = s.session().findBook(id)->name;
    Json answer = {{"id", id},
                   {"name", name},
                   {"total", s.session().total()},
                   {"mastered", s.session().mastered()}};
    noteSave(answer, *save);  // the switch has happened in memory all the same
    return answer;
}

namespace {

// Rows of a spreadsheet the page has read: text or numbers in cells, within what a list file
// may hold.
SheetRows rowsArg(const Args& args) {
    SheetRows rows;
    std::size_t bytes = 0;
    for (const Json& row : args.json("rows")) {
        if (!row.is_array()) throw nimbra::ArgumentError("rows", "每一行应为单元格的数组");
        std::vector<std::string> cells;
        for (const Json& cell : row) {
            if (cell.is_string()) {
                cells.push_back(cell.get<std::string>());
            } else if (cell.is_number()) {
                cells.push_back(cell.dump());
            } else if (cell.is_null() || cell.is_boolean()) {
                cells.emplace_back();
            } else {
                throw nimbra::ArgumentError("rows", "单元格应为文字或数字");
            }
            bytes += cells.back().size() + 1;
        }
        if (bytes > kMaxImportBytes) throw std::invalid_argument("表格超过 10 MB，不像是词表");
        rows.push_back(std::move(cells));
    }
    return rows;
}

// A role for each of the package's fields, as the page sends them.
std::vector<std::string> rolesArg(const Args& args, const AnkiNotes& notes) {
    const Json& given = args.json("fields");
    if (given.size() != notes.fields.size())
        throw nimbra::ArgumentError("fields",
                                    "应有 " + std::to_string(notes.fields.size()) + " 项");
    std::vector<std::string> roles;
    for (const Json& role : given) {
        const bool known =
            role.is_string() && std::find(std::begin(kFieldRoles), std::end(kFieldRoles),
                                          role.get<std::string>()) != std::end(kFieldRoles);
        if (!known)
            throw nimbra::ArgumentError("fields",
                                        "每一项应为 word、meaning、phonetic、example、pos 或 none");
        roles.push_back(role.get<std::string>());
    }
    if (std::count(roles.begin(), roles.end(), "word") != 1)
        throw std::invalid_argument("请选一个字段作为单词");
    return roles;
}

// The list at `path` as it will be imported; nothing when it is a spreadsheet or a document
// the page must read first (its bytes are then in `page`, the kind in `kind`). Rows the page
// read are taken only for a file of a kind the page reads.
std::optional<ImportedList> readImport(WordLibrary& library, const std::filesystem::path& path,
                                       const Args& args, std::string& page, ImportKind& kind,
                                       AnkiNotes* package = nullptr) {
    // A flashcard package may be large with its recordings: only its collection is read.
    if (isAnkiPackage(path)) {
        kind = ImportKind::Anki;
        AnkiNotes notes = ankiPackageNotes(path);
        // The fields as the learner took them in the preview, else as guessed.
        const std::vector<std::string> roles =
            args.has("fields") ? rolesArg(args, notes) : notes.roles;
        ImportedList list = library.readList(rowsWithRoles(notes, roles), kind);
        notes.roles = roles;
        if (package) *package = std::move(notes);
        return list;
    }
    std::string bytes = WordLibrary::readImportFile(path);
    kind = importKind(bytes);
    if (kind == ImportKind::Text) return library.readList(bytes);
    if (args.has("rows")) return library.readList(rowsArg(args), kind);
    // Only what the page's parser needs, inflated here within bounds first.
    page = kind == ImportKind::Pdf ? std::move(bytes) : boundedPackage(bytes, kind);
    return std::nullopt;
}

Json entryJson(const WordEntry& e) {
    return {{"spelling", e.spelling},
            {"pos", e.pos},
            {"meaning", e.meaning},
            {"phonetic", e.phonetic},
            {"example", e.example}};
}

// The package's recordings of the list's words kept as their pronunciation; how many. A list
// is imported all the same when they cannot be kept.
std::size_t keepRecordings(Recordings& recordings, const std::filesystem::path& package,
                           const ImportedList& list,
                           const std::map<std::string, std::string>& sounds) {
    if (sounds.empty()) return 0;
    std::map<std::string, std::vector<std::string>> wordsOf;  // sound -> words
    for (const WordEntry& e : list.entries) {
        const auto it = sounds.find(e.spelling);
        if (it != sounds.end()) wordsOf[it->second].push_back(e.spelling);
    }
    std::vector<std::string> names;
    for (const auto& [name, words] : wordsOf) names.push_back(name);
    std::size_t kept = 0;
    ankiPackageMedia(package, names, [&](const std::string& name, const std::string& bytes) {
        for (const std::string& word : wordsOf[name])
            kept += recordings.add(word, bytes, recordingKind(name)) ? 1 : 0;
    });
    if (kept > 0 && !recordings.write()) return 0;
    return kept;
}

// The list a package's deck makes: the deck's name, or the package's for a deck without one.
std::string deckListName(const std::filesystem::path& package, const AnkiNotes& notes,
                         std::size_t deck) {
    const std::string& name = notes.decks[deck];
    return bookNameFromFile((name.empty() ? package.stem().string() : name) + ".txt");
}

// The first rows a preview shows.
constexpr std::size_t kPreviewRows = 8;

// The voice a pack's recordings make: the pack's name, said to be the learner's recordings.
std::string packVoiceName(const std::filesystem::path& path) {
    return nimbra::TruncateUtf8(bookNameFromFile(path.filename().string()), 60) + "（我的录音）";
}

// What a pack holds for the open book: its first words that the book has, and how many.
Json packPreview(WordService& s, const std::filesystem::path& path, const Pack& pack) {
    std::set<std::string> words;
    for (const PackRecording& r : pack.recordings) words.insert(Recordings::keyOf(r.word));
    const ActiveBook& book = s.session().active();
    const BookInfo* info = s.session().findBook(book.id);
    Json rows = Json::array();
    std::size_t covered = 0;
    for (const WordEntry& e : book.entries) {
        if (!words.count(Recordings::keyOf(e.spelling))) continue;
        if (++covered <= kPreviewRows) rows.push_back(entryJson(e));
    }
    return {{"pack", true},
            {"name", bookNameFromFile(path.filename().string())},
            {"voice", packVoiceName(path)},
            {"exists", false},
            {"encoding", "pack"},
            {"columns", Json::array({"单词", "录音"})},
            {"total", pack.recordings.size()},
            {"covered", covered},
            {"book", info ? info->name : book.id},
            {"rows", std::move(rows)},
            {"skipped", pack.skipped},
            {"skippedLines", Json::array()},
            {"filled", 0},
            {"phonetics", 0}};
}

}  // namespace

Json bookPreview(const CommandContext& ctx, const Args& args) {
    WordLibrary& library = ctx.service.library();
    return learnerRefusals([&]() -> Json {
        const std::filesystem::path path = requiredPath(args);
        if (const auto pack = pronunciationPack(path)) return packPreview(ctx.service, path, *pack);
        std::string page;
        ImportKind kind = ImportKind::Text;
        AnkiNotes package;
        const auto list = readImport(library, path, args, page, kind, &package);
        if (!list) return {{"sheet", nimbra::Base64(page)}, {"kind", importKindName(kind)}};
        Json rows = Json::array();
        for (std::size_t i = 0; i < list->entries.size() && i < kPreviewRows; ++i)
            rows.push_back(entryJson(list->entries[i]));
        Json skipped = Json::array();
        for (const SkippedLine& line : list->skippedLines)
            skipped.push_back({{"line", line.line}, {"text", line.text}, {"why", line.why}});
        Json answer = {{"name", bookNameFromFile(path.filename().string())},
                       {"exists", library.hasOwnList(path)},
                       {"encoding", list->encoding},
                       {"columns", list->columns},
                       {"total", list->entries.size()},
                       {"rows", rows},
                       {"skipped", list->skipped},
                       {"skippedLines", skipped},
                       {"filled", list->filled},
                       {"phonetics", list->phonetics}};
        // A package's fields, for the learner to say what each is, and its notes of other
        // note types, which are not imported.
        if (kind == ImportKind::Anki) {
            answer["otherNotes"] = package.otherNotes;
            Json fields = Json::array();
            for (std::size_t i = 0; i < package.fields.size(); ++i)
                fields.push_back({{"name", package.fields[i]},
                                  {"sample", package.samples[i]},
                                  {"role", package.roles[i]}});
            answer["fields"] = std::move(fields);
            // Several decks make a list each, under the deck's name.
            if (package.decks.size() > 1) {
                Json decks = Json::array();
                for (std::size_t d = 0; d < package.decks.size(); ++d) {
                    const auto notes =
                        std::count(package.rowDeck.begin(), package.rowDeck.end(), d);
                    decks.push_back({{"name", deckListName(path, package, d)}, {"notes", notes}});
                }
                answer["decks"] = std::move(decks);
            }
        }
        return answer;
    });
}

// A package of several decks: a list of each, in the order of their notes, with the
// recordings of its words. A name that is taken asks once for all of them.
Json importDecks(WordService& s, const std::filesystem::path& path, const AnkiNotes& package,
                 OnConflict onConflict) {
    WordLibrary& library = s.library();
    const auto listPath = [&](std::size_t d) {
        return path.parent_path() / (deckListName(path, package, d) + ".apkg");
    };
    if (onConflict == OnConflict::Ask) {
        for (std::size_t d = 0; d < package.decks.size(); ++d) {
            if (library.hasOwnList(listPath(d)))
                return {{"conflict", true}, {"name", deckListName(path, package, d)}};
        }
    }
    Json lists = Json::array();
    std::int64_t total = 0;
    std::size_t recorded = 0, skipped = 0, filled = 0, phonetics = 0;
    std::string firstId, firstName;
    for (std::size_t d = 0; d < package.decks.size(); ++d) {
        const AnkiNotes deck = notesOfDeck(package, d);
        const ImportedList list =
            library.readList(rowsWithRoles(deck, package.roles), ImportKind::Anki);
        if (list.entries.empty()) continue;
        const ImportOutcome out = library.importList(listPath(d), list, onConflict);
        s.session().bookChanged(out.id);
        recorded += keepRecordings(s.recordings(), path, list, soundsByText(deck));
        lists.push_back({{"id", out.id}, {"name", out.name}, {"total", out.total}});
        if (firstId.empty()) {
            firstId = out.id;
            firstName = out.name;
        }
        total += out.total;
        skipped += list.skipped;
        filled += list.filled;
        phonetics += list.phonetics;
    }
    if (firstId.empty()) throw std::invalid_argument("卡片包的牌组里没有可用的单词");
    return {{"id", firstId},          {"name", firstName},
            {"total", total},         {"level", kOwnBookLevel},
            {"encoding", "apkg"},     {"skipped", skipped},
            {"filled", filled},       {"phonetics", phonetics},
            {"recordings", recorded}, {"lists", std::move(lists)}};
}

Json bookImport(const CommandContext& ctx, const Args& args) {
    const std::string conflict = args.text("onConflict");  // one of the declared choices
    const OnConflict onConflict = conflict == "replace"    ? OnConflict::Replace
                                  : conflict == "keepBoth" ? OnConflict::KeepBoth
                                                           : OnConflict::Ask;
    WordLibrary& library = ctx.service.library();
    return learnerRefusals([&]() -> Json {
        const std::filesystem::path path = requiredPath(args);
        // A pack is a named voice of recordings for any list: no list is made of it.
        if (const auto pack = pronunciationPack(path)) {
            Recordings& recordings = ctx.service.recordings();
            const std::string voice = packVoiceName(path);
            std::size_t kept = 0;
            packRecordingBytes(path, pack->recordings,
                               [&](const PackRecording& r, const std::string& bytes) {
                                   kept += recordings.addToVoice(voice, r.word, bytes, r.kind);
                               });
            if (kept == 0 || !recordings.write())
                throw std::runtime_error("发音包里的录音没能保存（磁盘已满或没有写入权限？）");
            return {{"pack", true},
                    {"name", bookNameFromFile(path.filename().string())},
                    {"voice", voice},
                    {"total", kept},
                    {"recordings", kept}};
        }
        std::string page;
        ImportKind kind = ImportKind::Text;
        AnkiNotes package;
        const auto list = readImport(library, path, args, page, kind, &package);
        if (!list) throw std::invalid_argument("这个文件要先在预览里读取，再导入");
        if (kind == ImportKind::Anki && package.decks.size() > 1)
            return importDecks(ctx.service, path, package, onConflict);
        const ImportOutcome out = library.importList(path, *list, onConflict);
        // Not a failure: the page asks whether to replace the list or keep both.
        if (out.conflict) return {{"conflict", true}, {"name", out.name}};
        ctx.service.session().bookChanged(out.id);
        const std::size_t recorded =
            kind == ImportKind::Anki
                ? keepRecordings(ctx.service.recordings(), path, *list, soundsByText(package))
                : 0;
        Json answer = {{"id", out.id},
                       {"name", out.name},
                       {"total", out.total},
                       {"level", kOwnBookLevel},
                       {"encoding", list->encoding},
                       {"skipped", list->skipped},
                       {"filled", list->filled},
                       {"phonetics", list->phonetics}};
        if (kind == ImportKind::Anki) answer["recordings"] = recorded;
        return answer;
    });
}

Json bookRemove(const CommandContext& ctx, const Args& args) {
    WordService& s = ctx.service;
    const std::string id = args.text("id");
    return learnerRefusals([&]() -> Json {
        s.library().removeOwnBook(id);
        s.session().bookChanged(id);
        const BookInfo* active = s.session().findBook(s.session().active().id);
        return {{"book", s.session().active().id},
                {"name", active ? active->name : ""},
                {"total", s.session().total()},
                {"mastered", s.session().mastered()}};
    });
}

}  // namespace quillmere
