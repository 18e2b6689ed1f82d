#include "app/learner_records.h"

#include "base/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <system_error>

#include "base/boot_log.h"
#include "base/json_read.h"
#include "base/local_day.h"
#include "practice/review_log.h"
#include "progress/progress_store.h"
#include "progress/settings_schema.h"
#include "sync/record_replay.h"

namespace quillmere {

using Json = nlohmann::json;

namespace {

// Beyond this many records to replay, the replay goes off the command thread.
constexpr std::size_t kBackgroundReplay = 2000;

}  // namespace

LearnerRecords::LearnerRecords(ProgressFile::PathFn progressPath, Clock clock)
    : clock_(clock),
      file_(store_, std::move(progressPath), clock),
      engine_(store_.words, [this] { return answerAt_ ? answerAt_ : clock_(); }) {}

void LearnerRecords::openHistory() {
    if (historyBegun_) return;
    historyBegun_ = true;
    finishStagedRestore();
    removeWorkFiles();
    nimbra::RemoveUnfinishedCopies(unfinishedWrites());
    const std::filesystem::path file = historyPath();
    if (!StudyHistory::upgradeIsLong(file)) {
        history_ = opener_(file);
        return;
    }
    try {
        opening_ = std::async(std::launch::async, [open = opener_, file] { return open(file); });
        nimbra::WriteBootLog("history: making its summaries, meanwhile");
    } catch (const std::system_error&) {
        history_ = opener_(file);  // no thread to spare: made now, as before
    }
}

bool LearnerRecords::load() {
    openHistory();
    // A first start and a damaged file both leave the defaults.
    const bool first = !file_.load() && store_.words.empty();
    deviceId_ = SyncState::load(file_.path().parent_path()).device;
    engine_.setRules(rulesOf(store_.settings));
    // A few states to replay are replayed before the first word, as with any history; many go
    // to a thread of their own once the history is open.
    const std::size_t missing = statesToFill().size();
    const bool fewToReplay = missing > 0 && missing < kBackgroundReplay;
    toTake_ = true;
    if (opening_.valid() && !fewToReplay) {
        engine_.refreshMastery();
    } else {
        history();
    }
    return first;
}

StudyHistory* LearnerRecords::history() {
    if (opening_.valid()) {
        try {
            history_ = opening_.get();
        } catch (const std::exception& e) {
            // Practice goes on without it, as without any history that cannot be opened.
            nimbra::WriteBootLog(std::string("history unavailable: ") + e.what());
        }
    }
    if (toTake_ && history_) {
        toTake_ = false;
        historyOpened();
    }
    return history_.get();
}

bool LearnerRecords::historyPreparing() {
    if (opening_.valid() && opening_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        history();
    return opening_.valid();
}

void LearnerRecords::historyOpened() {
    if (!history_->available()) nimbra::WriteBootLog("history unavailable: " + history_->error());
    ownHistory();
    fit_ = history_->modelFit();
    if (fit_ && fit_->used && fit_->parameters.size() == fsrs::kParameterCount) {
        for (std::size_t i = 0; i < fsrs::kParameterCount; ++i) {
            // Kept by us, but a file can be edited: anything out of range keeps the defaults.
            const double v = fit_->parameters[i];
            if (!(v >= fsrs::kLowerBounds[i] && v <= fsrs::kUpperBounds[i])) {
                parameters_ = fsrs::kDefaultParameters;
                break;
            }
            parameters_[i] = v;
        }
    }
    engine_.setRules(rulesOf(store_.settings));
    // A change from another computer that a stop kept from being applied.
    takeSyncedSettings();
    fillMemoryStates(true);
    // A fit of its own at most once a day, after the start-up.
    fitDue_ = !fit_ || clock_() - fit_->fittedAt >= 86400;
    if (fitDue_) startReport(true, std::chrono::seconds(20), true);
}

bool LearnerRecords::startReport(bool fit, std::chrono::seconds after, bool ownFit) {
    if (!historyAvailable()) return false;
    std::optional<std::int64_t> lastFitReviews;
    if (ownFit && fit_) lastFitReviews = fit_->reviews;
    return model_.start(historyPath(), parameters_, fit, clock_(), after, lastFitReviews);
}

void LearnerRecords::takeReport() {
    std::optional<MemoryReport> done = model_.take();
    if (!done) return;
    if (done->fit) fitDue_ = false;
    if (done->fitSkipped && fit_ && history_) {
        // The same reviews as at the last fit: it stands, as of now.
        fitDue_ = false;
        fit_->fittedAt = clock_();
        if (!history_->saveModelFit(*fit_)) nimbra::WriteBootLog("history: " + history_->error());
        nimbra::WriteBootLog("model fit skipped: no review since the last one");
    }
    if (done->fit && done->fit->tried && history_) {
        const fsrs::FitResult& f = *done->fit;
        ModelFit kept;
        kept.fittedAt = clock_();
        kept.reviews = f.reviews;
        kept.parameters.assign(f.parameters.begin(), f.parameters.end());
        kept.logLoss = f.heldOutLoss;
        kept.defaultLogLoss = f.heldOutDefaultLoss;
        kept.used = f.better;
        if (!history_->saveModelFit(kept)) nimbra::WriteBootLog("history: " + history_->error());
        nimbra::WriteBootLog("model fitted on " + std::to_string(f.reviews) +
                             " reviews: " + (f.better ? "used" : "not better than the defaults"));
        if (f.better) {
            parameters_ = f.parameters;
            engine_.setRules(rulesOf(store_.settings));
        }
        fit_ = kept;
    }
    report_ = std::move(done);
}

LearnerRecords::MemoryStatus LearnerRecords::memory() {
    takeReport();
    // A report older than the answers since is made again, the old one shown meanwhile (a fit
    // of its own still waiting to begin is made with it, now).
    const bool free = !model_.running() || model_.waiting();
    if (free && (!report_ || answersSinceReport_ > 0) && startReport(fitDue_, {}, fitDue_))
        answersSinceReport_ = 0;
    // A job that ended since it was started has its report in already.
    const bool working = model_.running();
    if (!working) takeReport();
    return {report_, working, fit_};
}

bool LearnerRecords::fitModel() {
    // A finished report is taken in before a new job starts, because the new job's result would
    // overwrite it in the worker.
    takeReport();
    if (!startReport(true)) return false;
    answersSinceReport_ = 0;
    return true;
}

// The parameters come from parameters_, not from the settings, so a change to either needs a new
// call of setRules with this result.
ScheduleRules LearnerRecords::rulesOf(const Settings& settings) const {
    ScheduleRules rules;
    rules.memoryModel = settings.scheduler == "fsrs";
    rules.retention = settings.retention;
    rules.maxInterval = settings.maxInterval;
    rules.parameters = parameters_;
    return rules;
}

namespace {

void takeState(WordProgress& p, const fsrs::MemoryState& state, std::int64_t lastAt) {
    p.stability = state.stability;
    p.difficulty = state.difficulty;
    p.lastReview = saturateToInt32(lastAt);
}

}  // namespace

LearnerRecords::~LearnerRecords() {
    if (stateFill_.joinable()) stateFill_.join();
}

std::set<std::string> LearnerRecords::statesToFill() {
    std::size_t dropped = 0;
    std::set<std::string> missing;
    for (auto& [id, p] : store_.words) {
        dropped += dropImpossibleState(p) ? 1 : 0;
        if (needsMemoryState(p)) missing.insert(id);
    }
    if (dropped)
        nimbra::WriteBootLog("memory states: " + std::to_string(dropped) +
                             " out of range set aside, to be made again");
    return missing;
}

void LearnerRecords::fillMemoryStates(bool background) {
    std::set<std::string> missing = statesToFill();
    if (background && missing.size() >= kBackgroundReplay && historyAvailable() &&
        !stateFill_.joinable()) {
        pendingStates_ = missing;
        nimbra::WriteBootLog("memory states: " + std::to_string(missing.size()) +
                             " to replay from the history, meanwhile");
        stateFill_ = std::thread([this, missing = std::move(missing), file = historyPath(),
                                  w = engine_.rules().parameters] {
            std::vector<FilledState> states = replayedStates(file, missing, w);
            std::lock_guard lock(fillMutex_);
            filled_ = std::move(states);
        });
    } else if (!missing.empty()) {
        replayOrConvert(missing);
    }
    // Mastery follows the rule of today, from the states now in place (whatever the file said).
    engine_.refreshMastery();
}

bool LearnerRecords::takeFilledStates() {
    if (!stateFill_.joinable()) return false;
    {
        std::lock_guard lock(fillMutex_);
        if (!filled_) return false;
    }
    stateFill_.join();
    std::size_t replayed = 0;
    for (const FilledState& s : *filled_) {
        // One answered meanwhile has its state already (fillOneState).
        if (!pendingStates_.erase(s.word)) continue;
        const auto it = store_.words.find(s.word);
        if (it == store_.words.end()) continue;  // forgotten meanwhile (a reset)
        takeState(it->second, s.state, s.lastAt);
        ++replayed;
    }
    for (const std::string& word : pendingStates_) {
        if (const auto it = store_.words.find(word); it != store_.words.end())
            stateFromEase(it->second);
    }
    nimbra::WriteBootLog("memory states: " + std::to_string(replayed) + " from the history, " +
                         std::to_string(pendingStates_.size()) + " from the ease rule");
    pendingStates_.clear();
    filled_.reset();
    engine_.refreshMastery();
    save();
    return true;
}

void LearnerRecords::fillOneState(const std::string& word) {
    history();  // its replay may be what waits for the history
    if (!pendingStates_.erase(word) || !store_.words.count(word)) return;
    ReviewLog log;
    if (history_) {
        for (const quillmere::Answer& a : history_->answersOf(word))
            log.add({a.word, a.at, a.action, a.rating, a.mode, a.interval});
    }
    WordProgress& p = store_.words[word];
    const auto states = finalStates(log, engine_.rules().parameters);
    if (states.empty()) {
        stateFromEase(p);
        return;
    }
    takeState(p, states.front().state, states.front().lastAt);
}

std::vector<LearnerRecords::FilledState> LearnerRecords::replayedStates(
    const std::filesystem::path& file, const std::set<std::string>& words,
    const fsrs::Parameters& w) {
    ReviewLog log;
    std::string why;
    if (!StudyHistory::eachReview(
            file,
            [&](const Review& r) {
                if (words.count(r.word))
                    log.add({r.word, r.at, r.action, r.rating, r.mode, r.interval});
            },
            why))
        nimbra::WriteBootLog("history: answers not replayed: " + why);
    std::vector<FilledState> out;
    for (const ReplayedWord& r : finalStates(log, w))
        out.push_back({log.words[static_cast<std::size_t>(r.word)], r.state, r.lastAt});
    return out;
}

void LearnerRecords::replayOrConvert(const std::set<std::string>& missing) {
    // Where the history has a word's answers, they are replayed; the rest are converted.
    std::size_t replayed = 0;
    if (historyAvailable()) {
        for (const FilledState& s :
             replayedStates(historyPath(), missing, engine_.rules().parameters)) {
            takeState(store_.words[s.word], s.state, s.lastAt);
            ++replayed;
        }
    }
    for (const std::string& id : missing) stateFromEase(store_.words[id]);
    nimbra::WriteBootLog("memory states: " + std::to_string(replayed) + " from the history, " +
                         std::to_string(missing.size() - replayed) + " from the ease rule");
    save();
}

namespace {

// The staged lists' folder, as a restore makes it: a real folder, never a link to one.
bool isRealFolder(const std::filesystem::path& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool LearnerRecords::restoreUnderWay() const {
    struct stat st {};
    return ::lstat(restoreIntentPath().c_str(), &st) == 0;
}

void LearnerRecords::finishStagedRestore() {
    struct stat st {};
    if (!restoreUnderWay()) {
        // No intent: nothing was switched; what is staged is only a copy of a backup's.
        if (::lstat(stagedProgressPath().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(stagedProgressPath().c_str());
        std::error_code ec;
        if (isRealFolder(stagedListsPath())) std::filesystem::remove_all(stagedListsPath(), ec);
        return;
    }
    nimbra::WriteBootLog("restore: finishing one a stop cut off");
    std::string text;
    if (nimbra::ReadFileBytes(stagedProgressPath(), text)) {
        try {
            ProgressStore staged;
            readProgressText(text, staged);
            store_ = std::move(staged);
            if (!file_.save()) nimbra::WriteBootLog("restore: " + file_.lastError());
        } catch (const std::exception& e) {
            nimbra::WriteBootLog(std::string("restore: staged progress unreadable: ") + e.what());
        }
    }
    switchRestoredHistory();
    endRestore();
    store_ = ProgressStore{};  // read again from the file, as at any start
}

void LearnerRecords::switchRestoredHistory() {
    const std::filesystem::path copied = historyPath().string() + kCopiedSuffix;
    struct stat st {};
    if (::lstat(copied.c_str(), &st) != 0) return;
    const bool current = ::lstat(historyPath().c_str(), &st) == 0;
    if ((current && !StudyHistory::moveAside(historyPath(), ".before-restore", nullptr)) ||
        ::rename(copied.c_str(), historyPath().c_str()) != 0) {
        nimbra::WriteBootLog("restore: history not replaced: " + std::string(std::strerror(errno)));
    }
}

void LearnerRecords::endRestore() {
    ::unlink(stagedProgressPath().c_str());
    std::error_code ec;
    if (isRealFolder(stagedListsPath())) std::filesystem::remove_all(stagedListsPath(), ec);
    // Gone again after a power cut, it only finishes what is finished already.
    ::unlink(restoreIntentPath().c_str());
}

void LearnerRecords::removeWorkFiles() {
    for (const char* suffix : {kExportSuffix, kRestoringSuffix, kCopiedSuffix}) {
        for (const char* journal : {"", "-wal", "-shm", "-journal"}) {
            // Three suffixes with four endings make twelve names, such as
            // history.sqlite3.export-wal; the endings are those SQLite gives its side files. Each
            // name carries a suffix, so the history itself is never touched. A name that does not
            // exist just fails to unlink.
            const std::string leftover = historyPath().string() + suffix + journal;
            if (::unlink(leftover.c_str()) == 0) nimbra::WriteBootLog("removed " + leftover);
        }
    }
}

std::filesystem::path LearnerRecords::historyPath() const {
    return file_.path().parent_path() / "history.sqlite3";
}

void LearnerRecords::ownHistory() {
    const SyncState sync = SyncState::load(file_.path().parent_path());
    deviceId_ = sync.device;
    if (history_) history_->own(sync.device, sync.sent.seq);
}

void LearnerRecords::noteChange(const std::string& word) {
    changedAt_[word] = ++localChanges_;
}

void LearnerRecords::apply(const Answer& a) {
    fillOneState(a.word);
    // The record and the history take the one time: a replay of the answer gives the record.
    answerAt_ = clock_();
    if (a.keepsRecord) engine_.answer(a.word, a.typed, a.slot, a.claimedBook);
}

AnswerOutcome LearnerRecords::commit(const Answer& a, std::int32_t mastered, std::int32_t total) {
    setBookSummary(a.book, mastered, total);
    AnswerOutcome outcome;
    if (const WordProgress* record = engine_.find(a.word)) outcome.record = *record;
    outcome.at = answerAt_ ? std::exchange(answerAt_, 0) : clock_();
    noteChange(a.word);
    outcome.clean = a.typed.clean;
    outcome.save = save();
    if (historyAvailable()) {
        quillmere::Answer row;
        row.at = outcome.at;
        row.word = a.word;
        row.book = a.book;
        const TypedAnswer& t = a.typed;
        row.action = actionName(t.kind);
        row.quality = t.kind == AnswerKind::Recall && t.rating ? easeQualityOf(*t.rating) : 0;
        row.rating = t.rating && a.keepsRecord ? static_cast<int>(*t.rating) : 0;
        row.wrongKeys = a.attempt.wrongKeys;
        row.hints = a.attempt.hints;
        row.elapsedMs = static_cast<std::int64_t>(std::clamp(a.attempt.elapsedMs, 0.0, 1e12));
        row.mode = store_.settings.mode;
        row.interval = outcome.record.interval;
        row.ease = outcome.record.ease;
        row.clean = t.clean;
        row.accuracy = t.accuracy;
        row.slot = a.slot;
        row.claim = a.claimedBook;
        // The answer is in words.json already: a history that cannot take it only says why.
        if (!history_->record(row)) nimbra::WriteBootLog("history: " + history_->error());
        ++answersSinceReport_;
    }
    // A fit the start ran by itself is kept (and used) when it ends, whether or not the
    // statistics are ever opened.
    takeReport();
    return outcome;
}

// The whole relearning queue is replaced, not just this word's part, so only the latest answer can
// be undone without losing later changes to the queue.
void LearnerRecords::unapply(const Undo& undo) {
    if (undo.before) {
        store_.words[undo.word] = *undo.before;
    } else {
        store_.words.erase(undo.word);
    }
    store_.relearn = undo.relearn;
}

SaveOutcome LearnerRecords::commitUndo(const Undo& undo, std::int32_t mastered,
                                       std::int32_t total) {
    setBookSummary(undo.book, mastered, total);
    noteChange(undo.word);
    SaveOutcome outcome = save();
    // The record is back already: an answer the history cannot give back only costs a count.
    if (historyAvailable() && !history_->takeBack(undo.word, undo.at))
        nimbra::WriteBootLog("history: an undone answer stays: " + history_->error());
    ++answersSinceReport_;
    return outcome;
}

SaveOutcome LearnerRecords::setSettings(const Settings& next) {
    // Each change kept with its time, for the other computers: the latest wins there.
    if (historyAvailable()) {
        const Json before = settingsToJson(store_.settings), after = settingsToJson(next);
        for (const SettingRule& rule : kSettingsFields) {
            const std::string key(rule.key);
            if (!rule.learnerSets || before.at(key) == after.at(key)) continue;
            history_->noteSettingChange({key, after.at(key).dump(), clock_(), deviceId_});
        }
    }
    store_.settings = next;
    engine_.setRules(rulesOf(next));  // another schedule: every due time follows
    return save();
}

SaveOutcome LearnerRecords::setLastBook(const std::string& id) {
    store_.settings.lastBook = id;
    return save();
}

SaveOutcome LearnerRecords::save() {
    SaveOutcome outcome;
    outcome.saved = file_.save();
    if (!outcome.saved) outcome.error = file_.lastError();
    // Each save sets this afresh, so one that succeeds clears an earlier failure; the file holds
    // the whole store, including what was not saved before.
    unsaved_ = !outcome.saved;
    return outcome;
}

// The settings and the fitted parameters stay as they are; only the words, the summaries and the
// relearning queue are emptied.
SaveOutcome LearnerRecords::reset() {
    store_.words.clear();
    store_.books.clear();
    store_.relearn.clear();
    return save();
}

bool LearnerRecords::replaceStore(ProgressStore restored, std::string& error) {
    // A replay still under way is of the records being replaced: its states are not taken.
    if (stateFill_.joinable()) stateFill_.join();
    pendingStates_.clear();
    filled_.reset();
    ProgressStore previous = std::move(store_);
    store_ = std::move(restored);
    if (!file_.save()) {
        error = file_.lastError();
        store_ = std::move(previous);
        return false;
    }
    unsaved_ = false;
    engine_.setRules(rulesOf(store_.settings));
    return true;
}

std::optional<std::int64_t> LearnerRecords::newWordsToday() {
    // The session's own count meanwhile: the first word does not wait for the history.
    if (historyPreparing() || !historyAvailable()) return std::nullopt;
    return history_->newWordsSince(nimbra::LocalMidnight(clock_()));
}

std::vector<std::string> LearnerRecords::wordsAnsweredToday() {
    return history() ? history_->wordListSince(nimbra::LocalMidnight(clock_()))
                     : std::vector<std::string>();
}

std::int64_t LearnerRecords::wordsToday() {
    return history() ? history_->wordsSince(nimbra::LocalMidnight(clock_())) : 0;
}

HistoryStats LearnerRecords::historyStats(int days, int wrongWords) {
    if (!history()) return noStats(days);
    return history_->stats(clock_(), days, wrongWords);
}

std::vector<std::string> LearnerRecords::weakWords() {
    return history() ? history_->weakWords() : std::vector<std::string>();
}

std::vector<WeakWord> LearnerRecords::weakList(std::int64_t most) {
    return history() ? history_->weakList(most) : std::vector<WeakWord>();
}

std::unordered_map<std::string, std::int64_t> LearnerRecords::lastMisses(
    const std::vector<std::string>& words) {
    return history() ? history_->lastMisses(words)
                     : std::unordered_map<std::string, std::int64_t>();
}

std::int64_t LearnerRecords::weakCount() {
    return history() ? history_->weakCount() : 0;
}

std::vector<WrongWord> LearnerRecords::mostWrongKeys(int limit) {
    return history() ? history_->mostWrongKeys(limit) : std::vector<WrongWord>();
}

std::vector<std::int32_t> LearnerRecords::dueForecast(int days) const {
    std::vector<std::int32_t> due(static_cast<std::size_t>(std::max(days, 0)), 0);
    if (days <= 0) return due;
    const std::int64_t now = clock_();
    std::vector<std::int64_t> ends;  // the end of each day asked for
    // Each midnight is asked for by its day number instead of adding 86400 seconds, because a
    // local day is shorter or longer when the clocks change.
    for (int d = 1; d <= days; ++d) ends.push_back(nimbra::LocalMidnight(now, d));
    for (const auto& [id, record] : store_.words) {
        if (record.nextDue <= 0) continue;  // never scheduled
        // Finds the first day that ends after the due time. With ends at 100, 200 and 300, a due
        // time of 40 falls in day 0, 100 in day 1, and 300 in none. Overdue words come before the
        // first end and so count today.
        const auto day = std::upper_bound(ends.begin(), ends.end(), std::int64_t{record.nextDue});
        if (day != ends.end()) ++due[static_cast<std::size_t>(day - ends.begin())];
    }
    return due;
}

bool LearnerRecords::takeSynced(const SyncInbox& inbox) {
    bool changed = false;
    const auto put = [&](const std::string& word, std::optional<WordProgress> record) {
        WordProgress* here = nullptr;
        if (auto it = store_.words.find(word); it != store_.words.end()) here = &it->second;
        if (!record) {
            if (here) store_.words.erase(word);
            changed = changed || here;
            return;
        }
        // Where it was claimed and its place, as this computer knows them, when the answers
        // do not say (answers from before they were kept).
        if (here && record->book.empty()) record->book = here->book;
        if (here && record->slot == 0) record->slot = here->slot;
        if (here) record->chapter = here->chapter;
        if (!here || !(*here == *record)) {
            store_.words[word] = *record;
            changed = true;
        }
    };
    const auto changedHere = [&](const std::string& word) {
        const auto it = changedAt_.find(word);
        return it != changedAt_.end() && it->second > inbox.localChangesBefore;
    };
    // The replay missed what was answered here while it ran: made again from this history.
    const auto replayHere = [&](const std::string& word) {
        return history() ? replayRecord(word, history_->answersOf(word), engine_.rules())
                         : std::nullopt;
    };
    for (const auto& [word, record] : inbox.records)
        put(word, changedHere(word) ? replayHere(word) : std::optional<WordProgress>(record));
    for (const std::string& word : inbox.gone)
        put(word, changedHere(word) ? replayHere(word) : std::nullopt);
    if (changed) {
        engine_.refreshMastery();
        save();
    }
    return changed;
}

bool LearnerRecords::takeSyncedSettings() {
    if (!historyAvailable()) return false;
    Settings next = store_.settings;
    for (const SettingChange& c : history_->settingChanges()) {
        if (c.device == deviceId_) continue;
        const SettingRule* rule = nullptr;
        for (const SettingRule& r : kSettingsFields) {
            if (r.key == c.key && r.learnerSets) rule = &r;
        }
        if (!rule) continue;
        Json value;
        try {
            value = nimbra::ParseJson(c.value);
        } catch (const std::exception&) {
            continue;
        }
        Settings tried = next;
        const bool typed = std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(tried.*member)>;
                if constexpr (std::is_same_v<Value, std::string>) {
                    if (!value.is_string()) return false;
                    tried.*member = value.get<std::string>();
                } else if constexpr (std::is_same_v<Value, bool>) {
                    if (!value.is_boolean()) return false;
                    tried.*member = value.get<bool>();
                } else if constexpr (std::is_same_v<Value, double>) {
                    if (!value.is_number()) return false;
                    tried.*member = value.get<double>();
                } else {
                    if (!value.is_number_integer()) return false;
                    const auto v = value.get<std::int64_t>();
                    if (v < INT32_MIN || v > INT32_MAX) return false;
                    tried.*member = static_cast<std::int32_t>(v);
                }
                return true;
            },
            rule->member);
        // A value this version does not take (a choice a later one added) is left alone.
        if (typed && keepsRule(*rule, tried)) next = tried;
    }
    if (next == store_.settings) return false;
    store_.settings = next;
    engine_.setRules(rulesOf(next));
    save();
    return true;
}

}  // namespace quillmere
