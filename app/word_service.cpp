#include "app/word_service.h"

#include "practice/judge.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "base/boot_log.h"
#include "base/file_io.h"
#include "base/local_day.h"
#include "library/word_list.h"
#include "practice/judge.h"
#include "practice/random.h"

namespace quillmere {

namespace {

std::vector<std::string> distinctSorted(std::vector<std::string> spellings) {
    std::sort(spellings.begin(), spellings.end());
    spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
    return spellings;
}

}  // namespace

WordService::WordService(nimbra::VirtualFS& vfs, ProgressFile::PathFn progressPath, Clock clock)
    : vfs_(vfs),
      clock_(clock),
      file_(store_, std::move(progressPath), clock),
      engine_(store_.words, std::move(clock)) {}

std::string WordService::start(const std::string& wordsDir) {
    wordsDir_ = wordsDir;
    registry_ = scanBooks(wordsDir_, vfs_);
    for (BookInfo& own : scanOwnBooks(ownBooksDir())) registry_.push_back(std::move(own));
    // A first start and a damaged file both leave the defaults.
    firstStart_ = !file_.load() && store_.words.empty();
    history_ = std::make_unique<StudyHistory>(file_.path().parent_path() / "history.sqlite3");
    if (!history_->available()) {
        nimbra::WriteBootLog("history unavailable: " + history_->error());
    }
    std::string id;
    const std::string& last = store_.settings.lastBook;
    if (!last.empty() && findBook(last)) {
        id = last;
    } else if (findBook("cet6")) {
        id = "cet6";
    } else if (!registry_.empty()) {
        id = registry_.front().id;
    }
    if (!id.empty()) openBook(id);  // failing leaves no active book
    return id;
}

const BookInfo* WordService::findBook(std::string_view id) const {
    if (id == kErrorBookId) return &errorBook_;
    return quillmere::findBook(registry_, id);
}

BookRegistry WordService::books() {
    BookRegistry all = registry_;
    errorBook_.total = weakWords().size();
    all.push_back(errorBook_);
    return all;
}

const WordEntry* WordService::listedEntry(const std::string& spelling) {
    if (entries_.empty()) {
        for (const BookInfo& book : registry_) {
            if (const auto text = bookText(book)) {
                forEachWordLine(*text, [&](WordEntry e) { entries_.try_emplace(e.spelling, e); });
            }
        }
    }
    const auto it = entries_.find(spelling);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> WordService::weakWords() {
    return history_ ? history_->weakWords() : std::vector<std::string>();
}

std::vector<WordEntry> WordService::errorBookEntries() {
    std::vector<WordEntry> out;
    for (const std::string& word : weakWords()) {
        const WordEntry* listed = listedEntry(word);
        // A word found in no list keeps an empty meaning: it is still worth typing again.
        out.push_back(listed ? *listed : WordEntry{word, "", "", "", ""});
    }
    return out;
}

std::optional<std::string> WordService::bookText(const BookInfo& book) const {
    if (book.folder.empty()) return readWordListText(wordsDir_ + "/" + book.file, vfs_);
    std::string text;
    if (!nimbra::ReadFileBytes(std::filesystem::path(book.folder) / book.file, text))
        return std::nullopt;
    return text;
}

bool WordService::openBook(const std::string& id) {
    const BookInfo* book = findBook(id);
    if (!book) return false;
    if (id == kErrorBookId) {
        // An empty error book opens too: the page says why there is nothing to type.
        active_ = ActiveBook{id, errorBookEntries()};
        errorBook_.total = active_.entries.size();
    } else {
        const auto text = bookText(*book);
        auto loaded = text ? wordListFromText(*text, id) : std::nullopt;
        if (!loaded) return false;
        active_ = std::move(*loaded);
    }
    std::vector<std::string> all;
    all.reserve(active_.entries.size());
    for (const WordEntry& entry : active_.entries) all.push_back(entry.spelling);
    distinct_ = distinctSorted(std::move(all));
    recountMastered();
    store_.setBookSummary(active_.id, 1, mastered_, total());
    return true;
}

std::optional<SaveOutcome> WordService::switchBook(const std::string& id) {
    if (!openBook(id)) return std::nullopt;
    store_.settings.lastBook = id;
    return save();
}

void WordService::recountMastered() {
    mastered_ = static_cast<std::int32_t>(std::count_if(
        distinct_.begin(), distinct_.end(), [&](const auto& s) { return engine_.isMastered(s); }));
}

bool WordService::activeLists(const std::string& id) const {
    return std::binary_search(distinct_.begin(), distinct_.end(), id);
}

const std::vector<std::string>& WordService::spellingsOf(const BookInfo& book) const {
    auto it = spellings_.find(book.id);
    if (it == spellings_.end()) {
        std::vector<std::string> all;
        if (const auto text = bookText(book)) {
            forEachWordLine(*text,
                            [&](WordEntry entry) { all.push_back(std::move(entry.spelling)); });
        }
        it = spellings_.emplace(book.id, distinctSorted(std::move(all))).first;
    }
    return it->second;
}

std::map<std::string, std::int32_t> WordService::masteredByBook() {
    std::map<std::string, std::int32_t> counts;
    if (active_.id != kErrorBookId) {
        const std::vector<std::string> weak = weakWords();
        counts[kErrorBookId] = static_cast<std::int32_t>(std::count_if(
            weak.begin(), weak.end(), [&](const auto& w) { return engine_.isMastered(w); }));
    } else {
        counts[kErrorBookId] = mastered_;
    }
    for (const BookInfo& book : registry_) {
        const auto& spellings = book.id == active_.id ? distinct_ : spellingsOf(book);
        counts[book.id] = static_cast<std::int32_t>(
            std::count_if(spellings.begin(), spellings.end(),
                          [&](const auto& s) { return engine_.isMastered(s); }));
    }
    return counts;
}

const WordEntry* WordService::nextWord() {
    const WordEntry* again = nullptr;
    for (Relearn& r : relearn_) {
        if (!again && r.wait <= 0) {
            const auto it = std::find_if(active_.entries.begin(), active_.entries.end(),
                                         [&](const WordEntry& e) { return e.spelling == r.id; });
            if (it != active_.entries.end()) {
                again = &*it;
                r.wait = std::numeric_limits<int>::max();  // on screen: its answer decides
                continue;
            }
        }
        if (r.wait != std::numeric_limits<int>::max()) --r.wait;
    }
    if (again) return again;
    const auto index = engine_.pickNext(
        active_.entries.size(),
        [&](std::size_t i) -> const std::string& { return active_.entries[i].spelling; });
    if (!index) return nullptr;
    // A spelling listed twice is asked with its first entry's meaning.
    const std::string& spelling = active_.entries[*index].spelling;
    return &*std::find_if(active_.entries.begin(), active_.entries.end(),
                          [&](const WordEntry& e) { return e.spelling == spelling; });
}

AnswerOutcome WordService::afterAnswer(const std::string& id, bool wasMastered, const char* action,
                                       int quality, const Attempt& attempt, bool clean) {
    const bool isMastered = engine_.isMastered(id);
    if (wasMastered != isMastered && activeLists(id)) mastered_ += isMastered ? 1 : -1;
    store_.setBookSummary(active_.id, 1, mastered_, total());
    AnswerOutcome outcome;
    outcome.record = *engine_.find(id);
    outcome.clean = clean;
    outcome.save = save();
    if (history_ && history_->available()) {
        Answer answer;
        answer.at = clock_();
        answer.word = id;
        answer.book = active_.id;
        answer.action = action;
        answer.quality = quality;
        answer.wrongKeys = attempt.wrongKeys;
        answer.hints = attempt.hints;
        answer.elapsedMs = static_cast<std::int64_t>(std::clamp(attempt.elapsedMs, 0.0, 1e12));
        answer.mode = store_.settings.mode;
        answer.interval = outcome.record.interval;
        answer.ease = outcome.record.ease;
        answer.clean = clean;
        // The answer is in words.json already: a history that cannot take it only says why.
        if (!history_->record(answer)) nimbra::WriteBootLog("history: " + history_->error());
    }
    return outcome;
}

void WordService::updateRelearning(const std::string& id, bool failed, bool clean) {
    const bool queued = std::erase_if(relearn_, [&](const Relearn& r) { return r.id == id; }) > 0;
    // In again after a failure; out only after a clean answer.
    if (failed || (queued && !clean)) {
        relearn_.push_back({id, 3 + static_cast<int>(uniformIndex(3))});  // 3 to 5 words later
    }
}

AnswerOutcome WordService::grade(const std::string& id, int quality, double accuracy, int slot,
                                 const Attempt& attempt) {
    const bool clean = isCleanAnswer(quality, attempt.wrongKeys, attempt.hints);
    updateRelearning(id, quality < 3 || attempt.hints > 0, clean);
    const bool was = engine_.isMastered(id);
    // A word met outside the active book's list keeps whatever book it has.
    engine_.grade(id, quality, accuracy, slot, activeLists(id) ? active_.id : std::string());
    return afterAnswer(id, was, "grade", quality, attempt, clean);
}

AnswerOutcome WordService::markKnown(const std::string& id, int slot) {
    updateRelearning(id, false, true);
    const bool was = engine_.isMastered(id);
    engine_.markKnown(id, slot, activeLists(id) ? active_.id : std::string());
    return afterAnswer(id, was, "known", 0, {}, true);
}

AnswerOutcome WordService::skip(const std::string& id, int slot) {
    updateRelearning(id, true, false);
    const bool was = engine_.isMastered(id);
    // A skip is a failed answer.
    engine_.grade(id, 1, 0.0, slot, activeLists(id) ? active_.id : std::string());
    return afterAnswer(id, was, "skip", 0, {}, false);
}

std::int64_t WordService::answersToday() {
    if (!history_) return 0;
    return history_->answersSince(nimbra::LocalMidnight(clock_()));
}

HistoryStats WordService::historyStats(int days, int wrongWords) {
    const std::int64_t now = clock_();
    if (!history_) return HistoryStats{0, 0, 0, 0, 0, std::vector<std::int64_t>(days, 0), {}};
    return history_->stats(now, days, wrongWords);
}

std::vector<std::int32_t> WordService::dueForecast(int days) const {
    std::vector<std::int32_t> due(static_cast<std::size_t>(days), 0);
    if (days <= 0) return due;
    const std::int64_t now = clock_();
    std::vector<std::int64_t> ends;  // the end of each day asked for
    for (int d = 1; d <= days; ++d) ends.push_back(nimbra::LocalMidnight(now, d));
    for (const auto& [id, record] : store_.words) {
        if (record.nextDue <= 0) continue;  // never scheduled
        const auto day = std::upper_bound(ends.begin(), ends.end(), std::int64_t{record.nextDue});
        if (day != ends.end()) ++due[static_cast<std::size_t>(day - ends.begin())];
    }
    return due;
}

SaveOutcome WordService::setSettings(const Settings& next) {
    store_.settings = next;
    return save();
}

SaveOutcome WordService::save() {
    SaveOutcome outcome;
    outcome.saved = file_.save();
    if (!outcome.saved) outcome.error = file_.lastError();
    unsaved_ = !outcome.saved;
    return outcome;
}

SaveOutcome WordService::resetProgress() {
    store_.words.clear();
    store_.books.clear();
    relearn_.clear();
    mastered_ = 0;
    return save();
}

}  // namespace quillmere
