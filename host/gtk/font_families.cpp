#include "host/gtk/font_families.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

#include "base/app_paths.h"
#include "base/file_io.h"
#include "base/handle.h"
#include "host/gtk/font_rules.h"

namespace nimbra {

bool FontFamilyInstalled(const std::string& family) {
    const Handle<FcPattern*, FcPatternDestroy, nullptr> pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    const Handle<FcObjectSet*, FcObjectSetDestroy, nullptr> fields(
        FcObjectSetBuild(FC_FAMILY, nullptr));
    const Handle<FcFontSet*, FcFontSetDestroy, nullptr> fonts(
        FcFontList(nullptr, pattern.get(), fields.get()));
    return fonts && fonts.get()->nfont > 0;
}

std::string SetFontRules(const std::vector<std::string>& families,
                         const std::filesystem::path& file) {
    if (families.empty()) return "font rules: none, no family of the page is installed";
    // The file fontconfig reads for this user (FONTCONFIG_FILE, or the system's).
    const Handle<FcChar8*, FcStrFree, nullptr> user(FcConfigGetFilename(nullptr, nullptr));
    if (!user) return "font rules: none, fontconfig has no configuration file";
    const std::filesystem::path userConfig(reinterpret_cast<const char*>(user.get()));
    // Started by a program of ours that had set it: it is in place already.
    if (userConfig == file) return "font rules: inherited";
    EnsurePrivateDir(file.parent_path());
    const std::string rules = FontRulesConfig(userConfig.string(), families);
    if (rules.empty()) return "font rules: none, the configuration's path is not UTF-8";
    std::string earlier;
    // Most starts find the rules of the start before: a write would only wait for the disk.
    if ((!ReadFileBytes(file, earlier) || earlier != rules) && !ReplaceFileAtomically(file, rules))
        return "font rules: none, " + file.string() + " could not be written";
    setenv("FONTCONFIG_FILE", file.c_str(), 1);
    std::string names;
    for (const std::string& family : families) names += (names.empty() ? "" : ", ") + family;
    return "font rules for the page's installed families: " + names;
}

}  // namespace nimbra
