// The font rules read by fontconfig itself, over a user configuration that appends a generic
// list to every family as the system's does: a family the page names comes out alone, strong;
// anything else, and a family the user's own rules put something before, as the user's rules
// make it.
#include "host/gtk/font_rules.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/cpp/temp_dir.h"

namespace nimbra {
namespace {

constexpr const char* kUserConfig = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="strong"><family>Brand</family><prefer><family>Brand Preferred</family></prefer></alias>
  <match target="pattern">
    <test qual="all" name="family" compare="not_eq"><string>sans-serif</string></test>
    <edit name="family" mode="append_last"><string>sans-serif</string></edit>
  </match>
  <alias><family>sans-serif</family><prefer><family>Tail A</family><family>Tail B</family></prefer></alias>
</fontconfig>
)";

struct Family {
    std::string name;
    bool strong;
    bool operator==(const Family&) const = default;
};

std::vector<Family> Substituted(FcConfig* config, const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    std::vector<Family> out;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0;
         FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        out.push_back({reinterpret_cast<const char*>(value.u.s), binding == FcValueBindingStrong});
    }
    FcPatternDestroy(pattern);
    return out;
}

TEST(FontRulesTest, NamedFamiliesComeAloneAndTheRestAsTheUserHasThem) {
    const testing_support::TempDir dir;
    const auto user = dir.path() / "user & co.conf";
    std::ofstream(user) << kUserConfig;
    const std::string rules = FontRulesConfig(user.string(), {"Named", "A & <B>", "Brand"});
    FcConfig* config = FcConfigCreate();
    ASSERT_TRUE(FcConfigParseAndLoadFromMemory(
        config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue))
        << rules;

    const struct {
        const char* asked;
        std::vector<Family> families;
    } cases[] = {
        {"Named", {{"Named", true}}},
        {"A & <B>", {{"A & <B>", true}}},
        // Not named by the page: the user's list, whole.
        {"Other", {{"Other", true}, {"Tail A", false}, {"Tail B", false}, {"sans-serif", false}}},
        {"sans-serif", {{"Tail A", false}, {"Tail B", false}, {"sans-serif", true}}},
        // The user's own choice before a named family stands, and so does its list.
        {"Brand",
         {{"Brand Preferred", true},
          {"Brand", true},
          {"Tail A", false},
          {"Tail B", false},
          {"sans-serif", false}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Substituted(config, c.asked), c.families) << c.asked;
    }
    FcConfigDestroy(config);
}

}  // namespace
// A path that is not UTF-8 (a FONTCONFIG_FILE of other bytes) cannot be written into XML as it
// is: no rules at all, rather than a file fontconfig cannot read.
TEST(FontRulesTest, NoRulesForNamesThatAreNotUtf8) {
    EXPECT_EQ(FontRulesConfig("/home/x/\xff\xfe.conf", {"Named"}), "");
    EXPECT_EQ(FontRulesConfig("/etc/fonts/fonts.conf", {"Na\xc3med"}), "");
    EXPECT_NE(FontRulesConfig("/etc/fonts/字体.conf", {"Named"}), "");
}

}  // namespace nimbra
