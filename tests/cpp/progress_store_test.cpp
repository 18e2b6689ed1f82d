/*
 * Pins the text form of a learner's progress in both directions: serializeProgress turns a store
 * into JSON, and readProgressText merges JSON into a store that may already hold data. The first
 * tests use fixed documents to fix the layout, the defaults, which odd values are accepted and
 * which make a read fail. A failed read must leave the store as it was, so several tests copy the
 * store first and compare afterwards. The last part generates stores from seeds, writes them, and
 * reads the text back with both readProgressText and the general JSON library. Each test builds
 * its own stores, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "progress/progress_store.h"
#include "progress/settings_schema.h"

namespace quillmere {
namespace {

using Json = nlohmann::json;

// The whole text is compared, so key order, the two-space indent, the missing final newline and
// the ".0" on whole doubles are part of the format. A new setting or a changed default has to be
// entered here and in the next test. The time comes from the second argument.
TEST(ProgressStoreTest, NewStoreDocument) {
    const ProgressStore store;
    EXPECT_EQ(serializeProgress(store, 1700000000),
              "{\n"
              "  \"books\": {},\n"
              "  \"settings\": {\n"
              "    \"accent\": \"en-US\",\n"
              "    \"alwaysOnTop\": false,\n"
              "    \"background\": \"pattern\",\n"
              "    \"backupRecordings\": true,\n"
              "    \"chapterSize\": 50,\n"
              "    \"dailyGoal\": 30,\n"
              "    \"lastBook\": \"cet6\",\n"
              "    \"maxInterval\": 36500,\n"
              "    \"mode\": \"spelling\",\n"
              "    \"newOrder\": \"frequency\",\n"
              "    \"newPerDay\": 20,\n"
              "    \"phonetic\": \"always\",\n"
              "    \"recordedVoice\": \"\",\n"
              "    \"recordingsFirst\": true,\n"
              "    \"retention\": 0.9,\n"
              "    \"scheduler\": \"fsrs\",\n"
              "    \"sound\": true,\n"
              "    \"speakNew\": \"auto\",\n"
              "    \"speechRate\": 1.0,\n"
              "    \"voice\": \"rms\"\n"
              "  },\n"
              "  \"updatedAt\": 1700000000,\n"
              "  \"version\": 1,\n"
              "  \"words\": {}\n"
              "}");
}

// A file as a person or an older build might have written it, and exactly how we write it back.
TEST(ProgressStoreTest, HandWrittenFileIsRewrittenInTheCanonicalForm) {
    // Unknown keys fare differently by place. "extra", "future", "unknown", "lastMs" and "bestMs"
    // are dropped, while a book's value is kept as it stands, even the array under "odd". Fields a
    // word lacks get their defaults, such as ease 2.5 and chapter 1.
    const char* handWritten = R"({"version":1,"updatedAt":5,"extra":[1,2],
      "settings":{"sound":false,"lastBook":"托福","future":"x","dailyGoal":12.7,"accent":"en-GB"},
      "books":{"托福":{"total":10,"note":"keep","chapter":3},"odd":[1,{"b":null}]},
      "words":{"apple":{"book":"托福","reps":2,"ease":2.6,"interval":6,"accuracy":0.75,
                        "lastMs":1500,"bestMs":900,"unknown":true,"nextDue":1700086400},
               "Africa":{"chapter":2.9,"reps":true,"mastery":1}}})";
    ProgressStore store;
    readProgressText(handWritten, store);
    // Integer fields are lenient: the fraction is cut off, so 2.9 gives 2 and a dailyGoal of 12.7
    // gives 12, and true counts as 1.
    EXPECT_EQ(store.words.at("Africa").chapter, 2);
    EXPECT_EQ(store.words.at("Africa").reps, 1);
    // The 5 the document had as updatedAt gives way to the 42 passed in. Keys come out in byte
    // order, which puts "Africa" before "apple" and "odd" before "托福".
    EXPECT_EQ(serializeProgress(store, 42),
              R"({
  "books": {
    "odd": [
      1,
      {
        "b": null
      }
    ],
    "托福": {
      "chapter": 3,
      "note": "keep",
      "total": 10
    }
  },
  "settings": {
    "accent": "en-GB",
    "alwaysOnTop": false,
    "background": "pattern",
    "backupRecordings": true,
    "chapterSize": 50,
    "dailyGoal": 12,
    "lastBook": "托福",
    "maxInterval": 36500,
    "mode": "spelling",
    "newOrder": "frequency",
    "newPerDay": 20,
    "phonetic": "always",
    "recordedVoice": "",
    "recordingsFirst": true,
    "retention": 0.9,
    "scheduler": "fsrs",
    "sound": false,
    "speakNew": "auto",
    "speechRate": 1.0,
    "voice": "rms"
  },
  "updatedAt": 42,
  "version": 1,
  "words": {
    "Africa": {
      "accuracy": 0.0,
      "book": "",
      "chapter": 2,
      "difficulty": 0.0,
      "ease": 2.5,
      "interval": 0,
      "lapses": 0,
      "lastReview": 0,
      "learning": 0,
      "mastery": 1,
      "nextDue": 0,
      "reps": 1,
      "slot": 0,
      "stability": 0.0
    },
    "apple": {
      "accuracy": 0.75,
      "book": "托福",
      "chapter": 1,
      "difficulty": 0.0,
      "ease": 2.6,
      "interval": 6,
      "lapses": 0,
      "lastReview": 0,
      "learning": 0,
      "mastery": 0,
      "nextDue": 1700086400,
      "reps": 2,
      "slot": 0,
      "stability": 0.0
    }
  }
})");
}

TEST(ProgressStoreTest, ApplyingDocuments) {
    struct Case {
        const char* document;
        bool fails;
    };
    // The leniency goes one way: an integer field takes true, but the boolean "sound" refuses 1
    // and the double "ease" refuses true. Null, a string or an array in place of a number also
    // fails the read.
    const Case cases[] = {
        // Well-formed JSON of another shape is no progress file.
        {"[]", true},
        {"\"text\"", true},
        {"5", true},
        {"null", true},
        {R"({"words":[]})", true},
        {R"({"books":[]})", true},
        {R"({"books":{},"words":5})", true},
        {R"({"settings":{}})", false},
        {R"({"settings":{},"other":[1,2]})", false},
        {R"({"settings":{"sound":1}})", true},
        {R"({"settings":{"mode":null}})", true},
        {R"({"settings":"x"})", true},
        {R"({"words":{"apple":3}})", true},
        {R"({"words":{"apple":{"ease":true}}})", true},
        {R"({"words":{"apple":{"nextDue":null}}})", true},
        {R"({"words":{"apple":{"book":5}}})", true},
        {R"({"words":{"apple":{"reps":"3"}}})", true},
        {R"({"words":{"apple":{"reps":[3]}}})", true},
    };
    // The starting store is not empty, so the comparison in the loop notices both a half-applied
    // document and a store that was wiped.
    ProgressStore base;
    readProgressText(R"({"words":{"keep":{"reps":4}},"books":{"b":1}})", base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        ProgressStore store = base;
        if (c.fails) {
            EXPECT_ANY_THROW(readProgressText(c.document, store));
        } else {
            EXPECT_NO_THROW(readProgressText(c.document, store));
        }
        // This holds for the two accepted documents as well: an empty settings object and an
        // unknown key change nothing.
        EXPECT_EQ(store, base);  // a failed document leaves nothing behind
    }
    // A bad value late in the document undoes the good ones before it.
    ProgressStore store = base;
    // By the time "b" fails, the sound setting and word "a" have already appeared in the text, so
    // a reader that wrote straight into the store would leave them behind.
    EXPECT_ANY_THROW(readProgressText(
        R"({"settings":{"sound":false},"words":{"a":{},"b":{"ease":"x"}}})", store));
    EXPECT_EQ(store, base);

    // A word with no fields is still entered, with the defaults of a new record.
    readProgressText(R"({"words":{"apple":{}}})", store);
    EXPECT_EQ(store.words.at("apple"), WordProgress{});
    readProgressText(R"({"words":{"apple":{"reps":7}},"books":{"b":2}})", store);
    EXPECT_EQ(store.words.at("apple").reps, 7);
    EXPECT_EQ(store.books.at("b"), 2);
    EXPECT_EQ(store.words.at("keep").reps, 4);  // merged, not replaced

    // What only the general parser takes: text after the value, integers beyond 64 bits.
    readProgressText(R"({"words":{"big":{"nextDue":123456789012345678901234}}} trailing)", store);
    // The number is too large for 64 bits and is held at the 32-bit maximum, 2147483647, instead
    // of wrapping round.
    EXPECT_EQ(store.words.at("big").nextDue, std::numeric_limits<std::int32_t>::max());
}

// The format's version is read: an older or equal one loads, a newer one is refused whole
// rather than taken in part.
TEST(ProgressStoreTest, NewerFormatIsRefused) {
    ProgressStore store;
    EXPECT_NO_THROW(readProgressText(R"({"version":1,"words":{"a":{"reps":1}}})", store));
    EXPECT_NO_THROW(readProgressText(R"({"version":0})", store));
    const ProgressStore before = store;
    // A plain try block is used because the exception's version has to be checked. ProgressFile's
    // tests expect that number in the message shown when a save is refused.
    try {
        readProgressText(R"({"version":2,"words":{"a":{"reps":9}}})", store);
        FAIL() << "a newer file was read";
    } catch (const NewerProgressFile& e) {
        EXPECT_EQ(e.version, 2);
    }
    EXPECT_EQ(store, before);
    // A version of the wrong type is an error, even though its text looks like a number.
    EXPECT_ANY_THROW(readProgressText(R"({"version":"2"})", store));
}

// A hand-edited file or a stranger's backup gets the same rules as the settings command: a value
// outside them is read as its default, never handed to the page.
TEST(ProgressStoreTest, SettingsOutsideTheRulesAreReadAsDefaults) {
    ProgressStore store;
    // Values of the right type but outside the rules do not fail the read. Each is replaced on its
    // own, so the good "sound" and "lastBook" beside them survive.
    readProgressText(R"({"settings":{"mode":"evil<script>","accent":"xx","speakNew":"loud",
                         "dailyGoal":-5,"sound":false,"lastBook":"托福"}})",
                     store);
    Settings expected;
    expected.sound = false;
    expected.lastBook = "托福";
    EXPECT_EQ(store.settings, expected);
    readProgressText(R"({"settings":{"mode":"dictation","dailyGoal":1000}})", store);
    EXPECT_EQ(store.settings.mode, "dictation");
    // 1000 is the highest goal accepted. 1001 then becomes the default 30: it is neither cut to
    // 1000 nor ignored in favour of the 1000 already in the store.
    EXPECT_EQ(store.settings.dailyGoal, 1000);
    readProgressText(R"({"settings":{"dailyGoal":1001}})", store);
    EXPECT_EQ(store.settings.dailyGoal, 30);
}

// The relearning queue is kept only when there is one, and a wait no answer makes (a word on
// screen at the stop) reads as "next".
TEST(ProgressStoreTest, TheRelearningQueue) {
    ProgressStore store;
    EXPECT_EQ(serializeProgress(store, 1).find("relearn"), std::string::npos);
    // Of four entries two remain: "a" keeps its wait of 3 and "b" falls to 0. The entries with an
    // empty or absent word are skipped without an error.
    readProgressText(R"({"relearn":[{"word":"a","wait":3},{"word":"b","wait":2147483647},
                                    {"word":"","wait":1},{"wait":2}]})",
                     store);
    EXPECT_EQ(store.relearn, (std::vector<Relearn>{{"a", 3}, {"b", 0}}));
    // Wrong shapes are errors, unlike the skipped entries above. The last document has no word
    // either, yet its text wait still fails the read.
    for (const char* bad :
         {R"({"relearn":{}})", R"({"relearn":[5]})", R"({"relearn":[{"wait":"x"}]})"}) {
        ProgressStore other = store;
        EXPECT_ANY_THROW(readProgressText(bad, other)) << bad;
        EXPECT_EQ(other, store);
    }
}

TEST(ProgressStoreTest, BookSummaryKeepsOtherMembers) {
    ProgressStore store;
    store.books["a"] = Json::parse(R"({"chapter":3,"note":"x"})");
    store.books["n"] = 5;  // hand-edited nonsense is replaced
    // The numbers after the id are chapter, mastered and total, in that order. Chapter 3 is
    // overwritten with 1, and "note" stays because only those three members are set.
    store.setBookSummary("a", 1, 4, 9);
    store.setBookSummary("n", 1, 0, 2);
    store.setBookSummary("new", 1, 0, 3);
    EXPECT_EQ(store.books["a"], Json::parse(R"({"chapter":1,"mastered":4,"note":"x","total":9})"));
    EXPECT_EQ(store.books["n"], Json::parse(R"({"chapter":1,"mastered":0,"total":2})"));
    EXPECT_EQ(store.books["new"], Json::parse(R"({"chapter":1,"mastered":0,"total":3})"));
}

// The direct writer against the JSON library on generated stores.
class RandomStore {
  public:
    // The seed alone decides the store, so a seed named in a failure can be rerun by itself. The
    // standard leaves the distributions' algorithms open, so another standard library may build a
    // different store from it.
    explicit RandomStore(unsigned seed) : rng_(seed) {}

    // Joins up to six pieces, among them quotes, control characters, multi-byte characters and
    // JSON punctuation. No pieces at all gives the empty string, which also serves as a key.
    std::string text() {
        static const std::string pieces[] = {"a",    "Z",  "apple", "托福", "é",  "\"",   "\\",
                                             "\n",   "\t", "\r",    "\b",   "\f", "\x01", "\x1f",
                                             "\x7f", " ",  "/",     "¦",    "::", "😀",    "\u2028",
                                             "{",    "}",  ",",     ":",    "0"};
        std::string s;
        const int n = pick(0, 6);
        for (int i = 0; i < n; ++i) s += pieces[pick(0, std::size(pieces) - 1)];
        return s;
    }

    double real() {
        switch (pick(0, 7)) {
            case 0:
                return 0.0;
            case 1:
                return static_cast<double>(pick(-5, 5));
            case 2:
                return std::uniform_real_distribution<double>(0, 1)(rng_);
            case 3:
                // The exponents reach from subnormal values near 2^-1070 to just under 2^1021, so
                // the result is tiny or huge but never zero or infinite.
                return std::ldexp(std::uniform_real_distribution<double>(1, 2)(rng_),
                                  pick(-1070, 1020));
            case 4:
                // Sixteen-digit whole numbers, still below 2^53 (about 9.0e15), up to which a
                // double holds whole numbers exactly.
                return 1e15 + pick(0, 10);
            case 5:
                return 1.0 / 3.0;
            case 6:
                return -0.0;
            default:
                return 2.5 + 0.1 * pick(-9, 3);
        }
    }

    std::int32_t integer() {
        switch (pick(0, 3)) {
            case 0:
                return std::numeric_limits<std::int32_t>::min();
            case 1:
                return std::numeric_limits<std::int32_t>::max();
            default:
                // A default-made distribution runs from 0 to the maximum, so the only negative
                // value this method yields is the minimum in case 0.
                return std::uniform_int_distribution<std::int32_t>()(rng_);
        }
    }

    ProgressStore store() {
        ProgressStore s;
        // Values are matched to members by position, here and for WordProgress below. A member
        // inserted among the first ones shifts those after it, while members beyond the list keep
        // their defaults.
        s.settings = {text(), text(), text(), pick(0, 1) == 1, pick(0, 1) == 1, text(), integer()};
        const int books = pick(0, 3);
        for (int i = 0; i < books; ++i) {
            Json v;
            switch (pick(0, 4)) {
                case 0:
                    // The JSON library makes an object from a list whose items are all pairs
                    // starting with a string.
                    v = {{"chapter", integer()}, {text(), text()}, {"x", real()}};
                    break;
                case 1:
                    v = Json::array({real(), text(), nullptr, Json::object(), Json::array()});
                    break;
                case 2:
                    v = nullptr;
                    break;
                case 3:
                    v = Json::object();
                    break;
                default:
                    v = text();
                    break;
            }
            // Two draws may give the same key, and the later one wins, so the count is an upper
            // limit.
            s.books[text()] = v;
        }
        const int relearn = pick(0, 3);
        // The "r" keeps the word from being empty, since the reader skips such entries and the
        // stores would then differ. Waits of 0 to 5 must come back unchanged.
        for (int i = 0; i < relearn; ++i) s.relearn.push_back({"r" + text(), pick(0, 5)});
        const int words = pick(0, 40);
        for (int i = 0; i < words; ++i) {
            WordProgress p{text(),    integer(), integer(), integer(), integer(),
                           integer(), real(),    integer(), real(),    integer()};
            s.words[text()] = p;
        }
        return s;
    }

  private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::mt19937 rng_;
};

// Whatever the writer makes, the reader takes back to the same store, and the general JSON
// library (which earlier versions read with) parses it with the same values.
TEST(ProgressTextTest, WrittenStoresReadBack) {
    for (unsigned seed = 0; seed < 400; ++seed) {
        RandomStore gen(seed);
        const ProgressStore store = gen.store();
        // Odd seeds use a time too large for 32 bits, even seeds a negative one.
        const std::int64_t at = seed % 2 ? 1'700'000'000'000LL : -5;
        std::string text;
        try {
            text = serializeProgress(store, at);
        } catch (const Json::type_error&) {
            continue;  // a text that is not UTF-8 cannot be written
        }
        ProgressStore back;
        ASSERT_NO_THROW(readProgressText(text, back)) << "seed " << seed;
        ProgressStore expected = store;  // settings outside the rules are read as the defaults
        // Random text is rarely a valid mode or accent, so the settings are normalised before
        // comparing. Word records are compared untouched, which means the reader must not limit
        // even extreme integers in them.
        expected.settings = withinRules(store.settings);
        ASSERT_EQ(back, expected) << "seed " << seed;
        // A second, independent parser notices a mistake that the writer and its own reader might
        // share.
        const Json general = Json::parse(text);
        ASSERT_EQ(general["updatedAt"], at);
        for (const auto& [id, record] : store.words) {
            const Json& r = general["words"][id];
            ASSERT_EQ(r["nextDue"], record.nextDue) << "seed " << seed;
            if (std::isfinite(record.ease)) {
                // A whole ease such as 4 must be written as 4.0, or the library would read it as
                // an integer. The next check is exact, so enough digits must be written to restore
                // the same double.
                ASSERT_TRUE(r["ease"].is_number_float()) << "seed " << seed;
                ASSERT_EQ(r["ease"].get<double>(), record.ease) << "seed " << seed;
            }
        }
    }
}

TEST(ProgressTextTest, InvalidUtf8IsNotWritten) {
    ProgressStore store;
    // The byte FF cannot occur in UTF-8. The writer must throw instead of substituting a
    // character; ProgressFile's tests rely on this error coming before any file is touched.
    store.words["bad\xFF"] = WordProgress{};
    EXPECT_THROW(serializeProgress(store, 1), Json::type_error);
}

}  // namespace
}  // namespace quillmere
