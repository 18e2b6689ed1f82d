/*
 * Runs practice on one open book: picks the word to ask, judges each answer, and keeps the counts
 * that follow from it. open() fills active_ and distinct_, the sorted spellings that the counts
 * and lookups rest on. nextWord() tries the relearning queue, then the engine, then the queue
 * again. grade(), markKnown() and skip() all end in answer(), which updates the queue, applies the
 * answer to the records, moves the counts and commits, in that order. undo() takes one such answer
 * back.
 */
#include "app/practice_session.h"

#include <algorithm>
#include <limits>
#include <random>

#include "base/ascii.h"
#include "base/local_day.h"
#include "practice/random.h"

namespace quillmere {

// The error book's total is refreshed here because its weak words change with the answers.
// findBook() hands out this same errorBook_, so its total is only as fresh as the last books() or
// open().
BookRegistry PracticeSession::books() {
    BookRegistry all = library_.lists();
    errorBook_.total = static_cast<std::uint64_t>(records_.weakCount());
    all.push_back(errorBook_);
    return all;
}

const BookInfo* PracticeSession::findBook(std::string_view id) const {
    if (id == kErrorBookId) return &errorBook_;
    return library_.find(id);
}

std::vector<WordEntry> PracticeSession::errorBookEntries() {
    std::vector<WordEntry> out;
    for (const std::string& word : records_.weakWords()) {
        const WordEntry* listed = library_.listedEntry(word);
        // A word found in no list keeps an empty meaning: it is still worth typing again.
        out.push_back(listed ? *listed : bareEntry(word));
    }
    return out;
}

// A library list is read and parsed into a local before active_ is touched, so each false return
// leaves the old book whole. For the same reason `id` may be a reference to active_.id itself, as
// when restored() calls.
bool PracticeSession::open(const std::string& id) {
    const BookInfo* book = findBook(id);
    if (!book) return false;
    if (id == kErrorBookId) {
        // An empty error book opens too: the page says why there is nothing to type.
        active_ = ActiveBook{id, errorBookEntries()};
        errorBook_.total = active_.entries.size();
    } else {
        const auto text = library_.text(*book);
        auto loaded = text ? wordListFromText(*text, id) : std::nullopt;
        if (!loaded) return false;
        active_ = std::move(*loaded);
    }
    // A spelling listed twice counts twice in total() but once here, so entries bank, bank, river
    // give a total of 3 and 2 distinct words. The sorting matters too: lists() searches this by
    // halves.
    std::vector<std::string> all;
    all.reserve(active_.entries.size());
    for (const WordEntry& entry : active_.entries) all.push_back(entry.spelling);
    distinct_ = distinctSorted(std::move(all));
    undo_.reset();  // an answer in another book, or before a restore, stays given
    recountMastered();
    // Must follow recountMastered(), or the summary would carry the previous book's count.
    records_.setBookSummary(active_.id, mastered_, total());
    return true;
}

// The book is remembered only once it has opened, so one that cannot be read never becomes the
// last book. Nothing returned means not opened; how the save went is in the outcome.
std::optional<SaveOutcome> PracticeSession::switchTo(const std::string& id) {
    if (!open(id)) return std::nullopt;
    return records_.setLastBook(id);
}

// The error book is no list of the library, so its id skips library_.startBook(). This calls
// open(), not switchTo(): falling back to another book does not by itself overwrite the remembered
// one.
std::string PracticeSession::openStartBook() {
    const std::string& last = records_.settings().lastBook;
    std::string id = last == kErrorBookId ? last : library_.startBook(last);
    if (id.empty() || !open(id)) {
        // The last book (the error book among them) cannot be opened: the usual start book.
        id = library_.startBook("");
        if (id.empty() || !open(id)) {
            active_ = ActiveBook{};
            return "";
        }
    }
    return id;
}

// The list counts go whichever book changed, since they cover all the library's lists; the rest
// matters only when it is the open one.
void PracticeSession::bookChanged(const std::string& id) {
    listCounts_.reset();  // a list added, replaced or gone
    if (active_.id != id) return;
    if (library_.find(id)) {
        open(id);  // replaced under the learner: the new words
        return;
    }
    // The learner was practising it: the usual start book takes its place.
    const std::string next = library_.startBook("");
    if (next.empty() || !switchTo(next)) active_ = ActiveBook{};
}

// The full count, needed after a book is opened or the records are replaced. Between those,
// stageChanged() moves mastered_ by one at a time.
void PracticeSession::recountMastered() {
    mastered_ = static_cast<std::int32_t>(std::count_if(
        distinct_.begin(), distinct_.end(), [&](const auto& s) { return records_.isMastered(s); }));
}

// Compared with the distinct words, not total(): three entries with two spellings are finished at
// 2 mastered. An empty book is never finished.
bool PracticeSession::finished() const {
    return !distinct_.empty() && mastered_ >= static_cast<std::int32_t>(distinct_.size());
}

// A due time already past is returned as it is, so the result may lie before now.
std::optional<std::int32_t> PracticeSession::nextReview() const {
    std::optional<std::int32_t> soonest;
    for (const std::string& word : distinct_) {
        const WordProgress* record = records_.engine().find(word);
        if (record && (!soonest || record->nextDue < *soonest)) soonest = record->nextDue;
    }
    return soonest;
}

bool PracticeSession::lists(const std::string& id) const {
    return std::binary_search(distinct_.begin(), distinct_.end(), id);
}

// `n` is 1 to put a word in and -1 to take it out. A stage other than these three changes nothing.
void PracticeSession::StageCounts::add(Stage stage, std::int32_t n) {
    if (stage == Stage::Learning) learning += n;
    if (stage == Stage::Young) young += n;
    if (stage == Stage::Mastered) mastered += n;
}

std::map<std::string, PracticeSession::StageCounts> PracticeSession::countsByBook() {
    const auto count = [&](const std::vector<std::string>& words) {
        StageCounts c;
        for (const std::string& w : words) c.add(stageOf(records_.record(w)), 1);
        return c;
    };
    // Counted over every list once; from then on each answer that moves a word to another
    // stage moves it in the lists that have it (see stageChanged()).
    if (!listCounts_) {
        listCounts_.emplace();
        // A learner who has met nothing yet (a first start) has no list worth reading.
        const bool none = records_.store().words.empty();
        // Even with no records each list gets its zeros, the base that stageChanged() later adds
        // to.
        for (const BookInfo& book : library_.lists())
            (*listCounts_)[book.id] = none ? StageCounts{} : count(library_.spellingsOf(book));
    }
    std::map<std::string, StageCounts> counts = *listCounts_;
    // Counted afresh on each call, as an answer can change which words are weak. While the error
    // book is open, its words as loaded are counted, so one that stops being weak during the drill
    // stays in.
    counts[kErrorBookId] = count(active_.id == kErrorBookId ? distinct_ : records_.weakWords());
    return counts;
}

// Each call is one turn, not a mere look: it counts the queue's waits down and marks a queued word
// it returns as on screen. An extra call brings the waiting words back sooner.
const WordEntry* PracticeSession::nextWord() {
    // The first entry with the spelling, or null when the open book lacks it. The pointer is into
    // active_.entries, so it must not be kept past the next open().
    const auto entryOf = [&](const std::string& word) -> const WordEntry* {
        const auto it = std::find_if(active_.entries.begin(), active_.entries.end(),
                                     [&](const WordEntry& e) { return e.spelling == word; });
        return it == active_.entries.end() ? nullptr : &*it;
    };
    const WordEntry* again = nullptr;
    std::vector<std::string> waiting;
    // A word shown from the queue whose answer never came (another book was opened, say) is
    // ready again.
    for (Relearn& r : records_.relearning()) {
        if (r.wait == std::numeric_limits<int>::max()) r.wait = 0;
    }
    // The first ready word of this book is taken; the others still count down. With a wait of 3,
    // three calls bring it to 2, 1 and 0 while other words are asked, and the fourth asks it. A
    // queued word of another book also counts down, but cannot be picked here.
    for (Relearn& r : records_.relearning()) {
        if (!again && r.wait <= 0) {
            if (const WordEntry* e = entryOf(r.word)) {
                again = e;
                r.wait = std::numeric_limits<int>::max();  // on screen: its answer decides
                continue;
            }
        }
        if (r.wait != std::numeric_limits<int>::max()) --r.wait;
        waiting.push_back(r.word);
    }
    if (again) {
        lastAsked_ = again->spelling;
        return again;
    }
    // New words come in the book's order (a list of the learner's own in its file's, as the
    // teacher set it), so its chapters are learnt one after another; the error book drills its
    // words whenever asked.
    const std::vector<std::size_t>& order = newWordOrder();
    PickRules rules;
    rules.avoid = lastAsked_;
    rules.inOrder = true;
    rules.anyWord = active_.id == kErrorBookId;
    rules.allowNew = newToday() < newAllowed();
    rules.waiting = waiting;
    // The engine sees places in `order`, not entries: with order {2, 0, 1}, an answer of 0 means
    // entry 2. Using the index on the entries directly would ask the wrong word.
    const auto index = records_.engine().pickNext(
        order.size(),
        [&](std::size_t i) -> const std::string& { return active_.entries[order[i]].spelling; },
        rules);
    const WordEntry* next = index ? entryOf(active_.entries[order[*index]].spelling) : nullptr;
    if (!next) {
        // Nothing else to ask: the word of this book nearest its turn in its steps comes now.
        Relearn* soonest = nullptr;
        // The waits were already lowered above; on a tie the earlier in the queue wins. lastAsked_
        // is not looked at, so a lone word in its steps can be asked twice running.
        for (Relearn& r : records_.relearning()) {
            if (r.wait == std::numeric_limits<int>::max() || !entryOf(r.word)) continue;
            if (!soonest || r.wait < soonest->wait) soonest = &r;
        }
        if (soonest) {
            next = entryOf(soonest->word);
            soonest->wait = std::numeric_limits<int>::max();
        }
    }
    if (!next) return nullptr;
    // A spelling listed twice is asked with its first entry's meaning.
    lastAsked_ = next->spelling;
    return next;
}

// Builds the order once and keeps it until the key changes. The entry count is in the key so that
// a book reopened with fewer words cannot leave indexes past its end.
const std::vector<std::size_t>& PracticeSession::newWordOrder() {
    const BookInfo* book = findBook(active_.id);
    // A book with a folder, the error book, or one no longer found keeps its file order whatever
    // the newOrder setting says.
    const bool own = !book || !book->folder.empty() || active_.id == kErrorBookId;
    const std::string order = own ? "file" : records_.settings().newOrder;
    const std::string key =
        active_.id + '\n' + order + '\n' + std::to_string(active_.entries.size());
    if (key == orderOf_) return order_;
    orderOf_ = key;
    order_.resize(active_.entries.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    if (order == "alphabet") {
        // Case is ignored, and the stable sort leaves spellings that differ only in case in file
        // order.
        std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            return nimbra::AsciiLower(active_.entries[a].spelling) <
                   nimbra::AsciiLower(active_.entries[b].spelling);
        });
    } else if (order == "random") {
        // Seeded by the book's name: the same shuffle at every start, on every computer.
        std::uint64_t seed = 14695981039346656037ull;
        for (const unsigned char c : active_.id) seed = (seed ^ c) * 1099511628211ull;
        std::mt19937_64 shuffle(seed);
        // The swaps are written out because std::shuffle may order differently in another standard
        // library, while mt19937_64 gives the same numbers everywhere. Each step swaps the last
        // open place with one at or before it.
        for (std::size_t i = order_.size(); i > 1; --i)
            std::swap(order_[i - 1], order_[shuffle() % i]);
    }
    return order_;
}

// Depends on whether the word has a record yet, so answer() must ask before it applies the answer.
Presentation PracticeSession::presentationOf(const std::string& id) const {
    return presentationFor(mode(), records_.record(id) != nullptr);
}

// A setting that is neither "dictation" nor "copy" means Spelling.
PracticeMode PracticeSession::mode() const {
    const std::string& m = records_.settings().mode;
    return m == "dictation" ? PracticeMode::Dictation
           : m == "copy"    ? PracticeMode::FreeCopy
                            : PracticeMode::Spelling;
}

// Also turns the day: the first call after local midnight clears the extra allowance and the
// session's count. That count serves only when the records have no number for today.
std::int64_t PracticeSession::newToday() {
    const std::int64_t today = nimbra::LocalMidnight(records_.now());
    if (today != day_) {
        day_ = today;
        moreNew_ = 0;
        newThisSession_ = 0;
    }
    return records_.newWordsToday().value_or(newThisSession_);
}

std::int64_t PracticeSession::newAllowed() const {
    return static_cast<std::int64_t>(records_.settings().newPerDay) + moreNew_;
}

// Extras add up: 10 asked for twice allows 20 more, and a negative `n` adds nothing. Without the
// newToday() call first, the next one on a new day would wipe what was just added.
void PracticeSession::allowMoreNew(std::int32_t n) {
    newToday();  // a new day starts from the setting
    moreNew_ += std::max(n, 0);
}

std::int32_t PracticeSession::unmet() const {
    return static_cast<std::int32_t>(std::count_if(
        distinct_.begin(), distinct_.end(), [&](const auto& w) { return !records_.record(w); }));
}

// The window takes in tomorrow's midnight and leaves out the one after, so a review due exactly
// then belongs to the next day.
std::int32_t PracticeSession::dueTomorrow() const {
    const std::int64_t from = nimbra::LocalMidnight(records_.now(), 1);
    const std::int64_t to = nimbra::LocalMidnight(records_.now(), 2);
    return static_cast<std::int32_t>(
        std::count_if(distinct_.begin(), distinct_.end(), [&](const std::string& w) {
            const WordProgress* p = records_.record(w);
            return p && p->nextDue >= from && p->nextDue < to;
        }));
}

// Sorts a copy, so the queue keeps its order and waits. Waits of 4, 1 and 2 with `n` 2 give the
// words at 1 and 2; fewer than `n` come back when the queue is short.
std::vector<std::string> PracticeSession::upcoming(std::size_t n) const {
    std::vector<Relearn> waiting;
    for (const Relearn& r : records_.store().relearn) {
        if (r.wait != std::numeric_limits<int>::max() && lists(r.word)) waiting.push_back(r);
    }
    std::sort(waiting.begin(), waiting.end(),
              [](const Relearn& a, const Relearn& b) { return a.wait < b.wait; });
    std::vector<std::string> words;
    for (const Relearn& r : waiting) {
        if (words.size() == n) break;
        words.push_back(r.word);
    }
    return words;
}

// The word is erased first, so it is never queued twice. A failure or first copy puts it in and a
// clean recall drops it; any other answer to a queued word keeps it there with a fresh wait.
void PracticeSession::updateRelearning(const std::string& id, bool in, bool out) {
    std::vector<Relearn>& queue = records_.relearning();
    const bool queued = std::erase_if(queue, [&](const Relearn& r) { return r.word == id; }) > 0;
    if (in || (queued && !out)) {
        queue.push_back({id, 3 + static_cast<std::int32_t>(uniformIndex(3))});  // 3 to 5 later
    }
}

// The order of steps matters: the facts, the undo copy and the old stage must be read before
// apply() changes the record, and the counts must move before commit() is given mastered_.
AnswerOutcome PracticeSession::answer(const std::string& id, AnswerFacts facts, int slot,
                                      const Attempt& attempt) {
    const WordProgress* record = records_.record(id);
    facts.shown = presentationOf(id);
    facts.learning = !record || record->learning != WordProgress::kReviewing;
    // Counts characters of UTF-8, not bytes, by passing over continuation bytes: "café" is 5 bytes
    // and 4 letters.
    facts.letters = static_cast<int>(std::count_if(id.begin(), id.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
    LearnerRecords::Answer a;
    a.word = id;
    a.slot = slot;
    a.attempt = attempt;
    a.typed = judgeAnswer(facts);
    a.keepsRecord = mode() != PracticeMode::FreeCopy;
    a.book = active_.id;
    // A word met outside the active book's list keeps whatever book it has.
    if (lists(a.word)) a.claimedBook = active_.id;
    // The queue is copied before updateRelearning() changes it. An empty `before` means the word
    // had no record, so undoing makes it unmet again.
    LearnerRecords::Undo undo{a.word, std::nullopt, records_.relearning(), 0, a.book};
    if (record) undo.before = *record;
    // In FreeCopy neither the queue nor the count of new words moves.
    if (a.keepsRecord) {
        const bool introduces = !record && a.typed.kind == AnswerKind::Copy;
        const bool recalled = a.typed.rated() && !a.typed.again();
        updateRelearning(a.word, a.typed.again() || introduces, recalled);
        if (!record && (introduces || a.typed.rated())) ++newThisSession_;
    }
    const Stage was = stageOf(records_.record(a.word));
    records_.apply(a);
    stageChanged(a.word, was, stageOf(records_.record(a.word)));
    AnswerOutcome outcome = records_.commit(a, mastered_, total());
    undo.at = outcome.at;
    undo_ = std::move(undo);
    return outcome;
}

// The comparisons count as 0 or 1: Young to Mastered adds 1, Mastered to Learning takes 1 away,
// Learning to Young adds 0. With no list counts made yet there is nothing to move; countsByBook()
// will read the new stage itself.
void PracticeSession::stageChanged(const std::string& id, Stage was, Stage is) {
    if (was == is) return;
    if (lists(id)) mastered_ += (is == Stage::Mastered) - (was == Stage::Mastered);
    if (!listCounts_) return;
    for (const BookInfo& book : library_.lists()) {
        const std::vector<std::string>& words = library_.spellingsOf(book);
        // Relies on spellingsOf() being sorted.
        if (!std::binary_search(words.begin(), words.end(), id)) continue;
        StageCounts& c = (*listCounts_)[book.id];
        c.add(was, -1);
        c.add(is, 1);
    }
}

std::optional<PracticeSession::Undone> PracticeSession::undo() {
    // An answer exactly kUndoSeconds old can still be taken back. The last test refuses when the
    // clock was set back to before the answer, where the age would be negative.
    if (!undo_ || undo_->book != active_.id || records_.now() - undo_->at > kUndoSeconds ||
        records_.now() < undo_->at) {
        return std::nullopt;
    }
    const LearnerRecords::Undo taken = std::move(*undo_);
    undo_.reset();  // one answer back, not a history of them
    const Stage was = stageOf(records_.record(taken.word));
    // As in answer(), the stage is read on both sides of the change and the counts move before the
    // commit.
    records_.unapply(taken);
    stageChanged(taken.word, was, stageOf(records_.record(taken.word)));
    Undone undone;
    undone.save = records_.commitUndo(taken, mastered_, total());
    const auto it = std::find_if(active_.entries.begin(), active_.entries.end(),
                                 [&](const WordEntry& e) { return e.spelling == taken.word; });
    // The entry stays null when the book no longer has the word. Otherwise it counts as just
    // asked, so the engine is told to avoid it next.
    if (it != active_.entries.end()) {
        undone.entry = &*it;
        lastAsked_ = taken.word;
    }
    return undone;
}

// The match is exact, so a difference in case or a stray space makes the answer wrong.
AnswerOutcome PracticeSession::grade(const std::string& id, const std::string& typed, int slot,
                                     const Attempt& attempt) {
    AnswerFacts facts;
    facts.right = typed == id;
    facts.wrongKeys = attempt.wrongKeys;
    facts.hints = attempt.hints;
    return answer(id, facts, slot, attempt);
}

AnswerOutcome PracticeSession::markKnown(const std::string& id, int slot) {
    AnswerFacts facts;
    facts.known = true;
    return answer(id, facts, slot, {});
}

AnswerOutcome PracticeSession::skip(const std::string& id, int slot) {
    AnswerFacts facts;
    facts.finished = false;
    return answer(id, facts, slot, {});
}

// The undo goes too, or it could bring one forgotten record back.
SaveOutcome PracticeSession::reset() {
    mastered_ = 0;
    undo_.reset();
    listCounts_.reset();
    return records_.reset();
}

// The book's words are the same, so distinct_ stands and only the counts are made again.
void PracticeSession::recordsReplaced() {
    listCounts_.reset();
    recountMastered();
}

// Opening the current book again is not idle: it recounts the mastered words from the restored
// records and drops the undo.
void PracticeSession::restored() {
    listCounts_.reset();
    const std::string last = records_.settings().lastBook;
    if (!(findBook(last) && open(last))) open(active_.id);
}

}  // namespace quillmere
