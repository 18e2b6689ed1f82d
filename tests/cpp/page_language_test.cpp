/*
 * Runs a table of locale name lists through nimbra::PageLanguages and compares the page language
 * tags, in order, with the fallback zh-CN.
 */
#include <gtest/gtest.h>

#include "host/page_language.h"

namespace {

using Names = std::vector<std::string>;

TEST(PageLanguageTest, LocaleNamesBecomeTags) {
    struct Case {
        Names names;
        Names tags;
    };
    // Charset and modifier are dropped and repeats merged: zh_CN.UTF-8 and zh_CN give one zh-CN.
    // C, x, 1a and toolong_XX give no tag.
    const Case cases[] = {
        {{"zh_CN.UTF-8", "zh_CN", "zh.UTF-8", "zh", "C"}, {"zh-CN", "zh"}},
        {{"en_GB.utf8@euro", "en_GB@euro", "en_GB", "en", "C"}, {"en-GB", "en"}},
        {{"C.UTF-8", "C"}, {"zh-CN"}},  // no language named: the fallback
        {{"POSIX"}, {"zh-CN"}},
        {{}, {"zh-CN"}},
        {{"sr_RS@latin", "sr_RS", "sr"}, {"sr-RS", "sr"}},
        {{"x", "1a", "toolong_XX", "de_", "de_DE"}, {"de-DE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.names));
        EXPECT_EQ(nimbra::PageLanguages(c.names, "zh-CN"), c.tags);
    }
}

}  // namespace
