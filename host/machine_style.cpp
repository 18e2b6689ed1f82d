/*
 * Scans the theme's text for custom properties and writes one :root rule with the values this
 * machine needs changed. MachineStyleFor takes the tokens in order: font- tokens go through
 * TrimmedStack, which also collects the families kept, and cpu- tokens override the token they are
 * named after when painting is on the CPU. The scan knows nothing of CSS strings: a value ends at
 * the first ; or }.
 */
#include "host/machine_style.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "base/ascii.h"

namespace nimbra {
namespace {

std::string Trim(std::string_view s) {
    return std::string(TrimAscii(s, " \t\r\n"));
}

bool IsGeneric(const std::string& family) {
    static constexpr std::array<std::string_view, 11> kGeneric = {
        "serif",    "sans-serif",    "monospace",    "cursive", "fantasy", "system-ui",
        "ui-serif", "ui-sans-serif", "ui-monospace", "emoji",   "math"};
    return std::find(kGeneric.begin(), kGeneric.end(), family) != kGeneric.end();
}

struct Token {
    std::string name;  // without the leading "--"
    std::string value;
};

// The text without its comments.
std::string WithoutComments(std::string_view css) {
    std::string out;
    for (std::size_t at = 0; at < css.size();) {
        const auto open = css.find("/*", at);
        out.append(css.substr(at, open == std::string_view::npos ? open : open - at));
        if (open == std::string_view::npos) break;
        const auto close = css.find("*/", open + 2);
        // A comment that is never closed swallows the rest of the text, as it does in CSS.
        if (close == std::string_view::npos) break;
        at = close + 2;
    }
    return out;
}

// The custom properties the theme declares, in order.
std::vector<Token> Tokens(std::string_view theme) {
    const std::string css = WithoutComments(theme);
    std::vector<Token> out;
    for (std::size_t at = css.find("--"); at != std::string::npos; at = css.find("--", at + 2)) {
        // A declaration follows white space, { or ;. This passes over the dashes in var(--x),
        // which follow a bracket, and the second pair in --a--b.
        const bool start =
            at == 0 || std::string_view(" \t\n{;").find(css[at - 1]) != std::string_view::npos;
        const auto colon = css.find(':', at);
        const auto semi = css.find_first_of(";}", at);
        // A colon beyond the next ; or } belongs to a later declaration, so this name has no value
        // of its own.
        if (!start || colon == std::string::npos || semi == std::string::npos || colon > semi)
            continue;
        const std::string name = Trim(std::string_view(css).substr(at + 2, colon - at - 2));
        if (name.empty() || name.find_first_of(" (){}") != std::string::npos) continue;
        out.push_back({name, Trim(std::string_view(css).substr(colon + 1, semi - colon - 1))});
    }
    return out;
}

// The stack without the families the machine lacks; its generic family stays last. The named
// families kept are added to `kept`.
std::string TrimmedStack(const std::string& stack,
                         const std::function<bool(const std::string&)>& installed,
                         std::vector<std::string>& kept) {
    // With only Inter installed, the stack "Inter", Arial, sans-serif becomes "Inter", sans-serif:
    // quotes are kept in the stack, but `kept` receives the bare name.
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const auto comma = stack.find(',', start);
        std::string family =
            Trim(stack.substr(start, comma == std::string::npos ? comma : comma - start));
        const bool quoted = family.size() >= 2 && (family.front() == '"' || family.front() == '\'');
        const std::string bare = quoted ? family.substr(1, family.size() - 2) : family;
        // In quotes, "serif" names a real family and not the generic keyword, so it has to be
        // installed to stay.
        const bool generic = !quoted && IsGeneric(bare);
        if (!bare.empty() && (generic || installed(bare))) {
            if (!out.empty()) out += ", ";
            out += family;
            if (!generic && std::find(kept.begin(), kept.end(), bare) == kept.end())
                kept.push_back(bare);
        }
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

}  // namespace

MachineStyle MachineStyleFor(std::string_view themeCss,
                             const std::function<bool(const std::string& family)>& installed,
                             bool cpuPainting) {
    MachineStyle out;
    std::map<std::string, bool> known;
    const auto once = [&](const std::string& family) {
        // try_emplace reports whether the name is new, so a family shared by three stacks is
        // looked up once.
        const auto [at, added] = known.try_emplace(family, false);
        if (added) at->second = installed(family);
        return at->second;
    };
    std::string rules;
    for (const Token& token : Tokens(themeCss)) {
        if (token.name.starts_with("font-")) {
            // An empty result means that nothing in the stack is installed and it has no generic
            // family; the theme's own stack then stays in force.
            const std::string trimmed = TrimmedStack(token.value, once, out.families);
            if (!trimmed.empty() && trimmed != token.value)
                rules += "  --" + token.name + ": " + trimmed + " !important;\n";
        } else if (cpuPainting && token.name.starts_with("cpu-")) {
            // Dropping the four characters of "cpu-" turns cpu-shadow into --shadow:
            // var(--cpu-shadow) !important; so the lighter value itself stays in the theme.
            rules += "  --" + token.name.substr(4) + ": var(--" + token.name + ") !important;\n";
        }
    }
    if (!rules.empty()) out.css = ":root {\n" + rules + "}\n";
    return out;
}

}  // namespace nimbra
