// 10,000 mixed commands (3,000 under sanitizers; QM_SOAK_COMMANDS for a longer run) with
// random arguments, wrong types included, through the bridge on the built-in lists. Afterwards
// words.json must equal the store in memory. Prints the memory use along the way (a figure to
// watch, not a bound); the sanitized run reports any leak.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "command_harness.h"

namespace {

using Json = nlohmann::json;
using testing_support::Succeeded;

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature. That test sits in
// an #if of its own because a compiler without __has_feature could not parse the call, even after
// a false defined().
constexpr bool kInstrumented = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kInstrumented = true;
#else
constexpr bool kInstrumented = false;
#endif
#else
constexpr bool kInstrumented = false;
#endif

// Resident memory as the Linux kernel reports it. stol skips the blanks after "VmRSS:" and stops
// before the unit; -1 means the file or the line was not there.
long RssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Draws every random choice of the run from one generator with a fixed seed, so adding, removing
// or reordering a draw changes all the commands after it. The pool is held by reference: it must
// outlive this object and hold at least one word, or word() would ask pick() for the empty range 0
// to -1.
class Arguments {
  public:
    explicit Arguments(const std::vector<std::string>& pool) : pool_(pool) {}

    Json value() {
        // Ten equal chances; 8 and 9 both fall to the default, so a pool word comes twice as often
        // as any other kind.
        switch (pick(0, 9)) {
            case 0:
                return nullptr;
            case 1:
                return pick(0, 1) == 1;
            case 2:
                return pick(-5, 5);
            case 3:
                return std::uniform_real_distribution<double>(-1e12, 1e12)(rng_);
            case 4:
                // Shifted into the high half, nearly every draw lies outside the range of int: 3
                // becomes 12884901888.
                return static_cast<std::int64_t>(rng_()) << 32;
            case 5:
                return Json::array({1, "x"});
            case 6:
                return Json::object();
            case 7:
                return std::string(pick(0, 3), 'z');
            default:
                return word();
        }
    }

    std::string word() {
        return pool_[static_cast<std::size_t>(pick(0, static_cast<int>(pool_.size()) - 1))];
    }

    // Mostly well-formed arguments, with a value of a random type now and then.
    Json args(const std::string& cmd) {
        Json a = Json::object();
        // One call in ten gets a stray member, added below once the command's own are set.
        const bool odd = pick(0, 9) == 0;
        if (cmd == "word.grade") {
            const std::string id = word();
            a["id"] = id;
            // One answer in four is wrong, by an "x" at its end.
            a["typed"] = pick(0, 3) == 0 ? id + "x" : id;
            a["errorCount"] = pick(0, 3);
            // The half keeps this a floating-point number in the JSON, from 100.5 to 9000.5.
            a["elapsedMs"] = pick(100, 9000) + 0.5;
            a["slot"] = pick(0, 5000);
            a["combo"] = pick(0, 20);
        } else if (cmd == "word.known" || cmd == "word.skip") {
            a["id"] = word();
            a["slot"] = pick(0, 5000);
        } else if (cmd == "book.switch") {
            static const char* kBooks[] = {"cet4", "cet6", "gre", "primary", "托福", "nope"};
            a["id"] = kBooks[pick(0, 5)];
        } else if (cmd == "settings.set") {
            a["sound"] = pick(0, 1) == 1;
            a["speakNew"] = pick(0, 1) ? "on" : "off";
        } else if (cmd == "speak") {
            a["text"] = word();
        } else if (cmd == "window.pin") {
            a["on"] = pick(0, 1) == 1;
        }
        if (odd) {
            static const char* kKeys[] = {"id",       "typed", "errorCount", "elapsedMs",
                                          "slot",     "combo", "chapter",    "sound",
                                          "speakNew", "mode",  "on",         "text"};
            // The key may overwrite a good value or be one the command does not take. Commands
            // without a branch above, such as boot, otherwise get an empty object.
            a[kKeys[pick(0, 11)]] = value();
        }
        if (pick(0, 99) == 0) return value();  // arguments that are not an object at all
        return a;
    }

    // Both ends are included. Public because the test also draws its commands and clock steps
    // here.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  private:
    const std::vector<std::string>& pool_;
    std::mt19937 rng_{20261213};
};

TEST(CommandSoakTest, MixedCommandsLeaveTheFileEqualToTheStore) {
    const std::filesystem::path scratch = std::filesystem::is_directory("/dev/shm")
                                              ? "/dev/shm"
                                              : std::filesystem::temp_directory_path();
    std::string pattern = (scratch / "qm-soak-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, so the path is taken from pattern only
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    {
        // The inner scope ends the harness before its folder is removed.
        testing_support::CommandHarness app(dir);
        std::vector<std::string> pool;  // cet6 at start
        // Filled once, before any book.switch, so later answers often name words from outside the
        // open book.
        for (const auto& entry : app.service().session().active().entries)
            pool.push_back(entry.spelling);
        Arguments gen(pool);
        // Repeats are weights: word.grade and word.next have three places in twenty each. The 19
        // in the draw below must follow the length of this list.
        static const char* kCommands[] = {
            "word.grade",   "word.grade",    "word.grade",     "word.known",  "word.skip",
            "word.skip",    "word.next",     "word.next",      "word.next",   "book.switch",
            "settings.set", "progress.save", "stats.history",  "speak",       "boot",
            "book.list",    "window.pin",    "stats.schedule", "book.import", "no.such"};
        // The instrumented build is about ten times slower; its leak check at exit does not
        // need the longer run.
        constexpr int kDefault = kInstrumented ? 3000 : 10000;
        const char* asked = std::getenv("QM_SOAK_COMMANDS");
        // atoi gives 0 for text that is not a number, which max raises to one command.
        const int kTotal = asked ? std::max(1, std::atoi(asked)) : kDefault;
        std::string rss;
        int errors = 0;
        for (int i = 0; i < kTotal; ++i) {
            // A reset comes about twice in 10,000 commands, leaving records time to build up
            // between.
            const std::string cmd =
                gen.pick(0, 4999) == 0 ? "progress.reset" : kCommands[gen.pick(0, 19)];
            const Json reply = app.Invoke(cmd, gen.args(cmd));
            // Errors are counted, not failed on: wrong types and no.such are sent on purpose.
            if (reply.is_object() && reply.contains("error")) ++errors;
            // A minute on average, so 10,000 commands cover about seven days and cross midnight
            // several times.
            app.now += gen.pick(0, 120);
            if (i % 1000 == 0) app.page.clear();
            // 10,000 commands give four readings, 3,000 give three, and fewer than 1,000 none.
            if ((i + 1) % (kTotal >= 40000 ? 10000 : kTotal >= 10000 ? 2500 : 1000) == 0) {
                rss += " " + std::to_string(RssKiB()) + " KiB after " + std::to_string(i + 1) + ";";
            }
        }
        std::printf(
            "soak: %d commands, %d answered with an error object, %zu records at the end;"
            " RSS%s\n",
            kTotal, errors, app.service().records().store().words.size(), rss.c_str());

        ASSERT_TRUE(Succeeded(app.Invoke("progress.save")));
        quillmere::ProgressStore reread;
        // A second store, filled from the file alone, so the comparison does not lean on the app's
        // own memory.
        quillmere::ProgressFile file(reread, [&] { return app.ProgressPath(); });
        ASSERT_TRUE(file.load());
        quillmere::ProgressStore expected = app.service().records().store();
        reread.lastSavedAt = expected.lastSavedAt;
        EXPECT_EQ(reread.settings, expected.settings);
        EXPECT_EQ(reread.books, expected.books);
        // Compared inside EXPECT_TRUE, so a mismatch does not print both maps whole.
        EXPECT_TRUE(reread.words == expected.words);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
