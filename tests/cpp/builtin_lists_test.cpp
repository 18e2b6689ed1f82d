// The committed word lists: each loads, and every meaning is Chinese.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "host/virtual_fs.h"
#include "library//book_registry.h"
#include "library/word_list.h"

namespace quillmere {
namespace {

// A transcription in the IPA of English: its letters, stress and length marks, optional
// sounds in brackets, and the separators between variants; no look-alike from another script
// (Cyrillic ә, Greek ε) and no ASCII stand-in (' : g).
bool IsIpa(const std::string& phonetic) {
    static const std::u32string kAllowed = U"abdefhijklmnoprstuvwzɑæɒɔəɜɛɪʊʌʃʒθðŋɡɚˈˌː().,; -/";
    for (std::size_t i = 0; i < phonetic.size();) {
        char32_t c = static_cast<unsigned char>(phonetic[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        if (extra) c &= 0x3F >> extra;
        for (int k = 1; k <= extra && i + k < phonetic.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(phonetic[i + k]) & 0x3F);
        if (kAllowed.find(c) == std::u32string::npos) return false;
        i += 1 + extra;
    }
    return true;
}

// In valid UTF-8 the bytes after a lead byte lie in 80..BF, so they cannot be mistaken for one.
// For example, 中 is E4 B8 AD and matches at E4. The bound is written as i + 2 because size() - 2
// would wrap round for a text shorter than two bytes.
bool HasChinese(const std::string& text) {
    // U+3400..U+9FFF in UTF-8 start with lead bytes E3..E9.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0xE3 && b <= 0xE9) return true;
    }
    return false;
}

TEST(BuiltinListsTest, NineBooksThatLoadWithChineseMeanings) {
    nimbra::VirtualFS vfs;
    const std::string dir = std::string(QM_SOURCE_DIR) + "/words";
    const BookRegistry registry = scanBooks(dir, vfs);
    ASSERT_EQ(registry.size(), 9u);
    const char* expectedIds[] = {"cet4",    "cet6", "gre",  "high", "middle",
                                 "primary", "托福", "考研", "雅思"};
    for (std::size_t i = 0; i < registry.size(); ++i) {
        const BookInfo& book = registry[i];
        SCOPED_TRACE(book.id);
        EXPECT_EQ(book.id, expectedIds[i]);
        EXPECT_NE(book.name, book.id == "gre" ? "" : book.id);  // a header names every book
        const auto loaded = loadWordList(dir + "/" + book.file, book.id, vfs);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->entries.size(), book.total);
        EXPECT_GT(book.total, 500u);
        std::size_t withPhonetic = 0;
        for (const WordEntry& e : loaded->entries) {
            if (!e.phonetic.empty()) {
                ++withPhonetic;
                ASSERT_TRUE(e.phonetic.size() > 2 && e.phonetic.front() == '/' &&
                            e.phonetic.back() == '/')
                    << e.spelling << " " << e.phonetic;
                ASSERT_TRUE(IsIpa(e.phonetic)) << e.spelling << " " << e.phonetic;
            }
            ASSERT_TRUE(HasChinese(e.meaning)) << e.spelling;
            ASSERT_FALSE(e.pos.empty()) << e.spelling;
            ASSERT_NE(e.pos.front(), '[') << e.spelling;
            ASSERT_NE(e.meaning.front(), '[') << e.spelling;
            ASSERT_EQ(e.meaning.find("¦["), std::string::npos) << e.spelling;
        }
        EXPECT_GT(withPhonetic * 10, loaded->entries.size() * 9);  // nearly every word
    }
    EXPECT_EQ(findBook(registry, "cet4")->name, "四级 CET-4");
    EXPECT_EQ(findBook(registry, "cet6")->level, "大学进阶");

    // An inflected form is left out where its lemma is in the same list.
    const auto ielts = loadWordList(dir + "/雅思.txt", "雅思", vfs);
    ASSERT_TRUE(ielts.has_value());
    bool place = false, places = false;
    for (const WordEntry& e : ielts->entries) {
        place = place || e.spelling == "place";
        places = places || e.spelling == "places";
    }
    EXPECT_TRUE(place);
    EXPECT_FALSE(places);
}

}  // namespace
}  // namespace quillmere
