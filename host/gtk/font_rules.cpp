/*
 * Builds a fontconfig XML document in memory: the names are checked for UTF-8 first, then escaped
 * and joined into the text, which the caller writes to disk.
 */
#include "host/gtk/font_rules.h"

#include <glib.h>

#include "host/gtk/gobject_ptr.h"

namespace nimbra {
namespace {

std::string XmlText(const std::string& text) {
    GCharPtr escaped(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())));
    return escaped.get();
}

}  // namespace

std::string FontRulesConfig(const std::string& userConfig,
                            const std::vector<std::string>& families) {
    // The length is passed, so a zero byte inside a name fails the check too.
    const auto utf8 = [](const std::string& text) {
        return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) != 0;
    };
    if (!utf8(userConfig)) return "";
    for (const std::string& family : families) {
        if (!utf8(family)) return "";
    }
    std::string out =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<fontconfig>\n"
        "  <include ignore_missing=\"yes\">" +
        XmlText(userConfig) + "</include>\n";
    for (const std::string& family : families) {
        const std::string name = XmlText(family);
        // Only the first family is tested, and assign_replace drops the whole list: under a rule
        // for A, a request for A, B, C becomes A, while B, A stays as it is.
        out +=
            "  <match target=\"pattern\">\n"
            "    <test qual=\"first\" name=\"family\" compare=\"eq\"><string>" +
            name +
            "</string></test>\n"
            "    <edit name=\"family\" mode=\"assign_replace\" binding=\"strong\"><string>" +
            name + "</string></edit>\n  </match>\n";
    }
    return out + "</fontconfig>\n";
}

}  // namespace nimbra
