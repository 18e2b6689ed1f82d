#include "host/page_language.h"

#include <algorithm>

namespace nimbra {
namespace {

// "zh_CN" to "zh-CN"; empty for a name with a codeset or modifier, or not a plain language.
std::string TagOf(const std::string& name) {
    if (name.empty() || name == "C" || name == "POSIX") return {};
    std::string tag;
    for (const char c : name) {
        if (c == '_' || c == '-') {
            tag += '-';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            tag += c;
        } else {
            return {};  // ".UTF-8", "@euro": the same language is named again without them
        }
    }
    // A language is two or three letters, then optional subtags.
    const std::size_t first = std::min(tag.find('-'), tag.size());
    if (first < 2 || first > 3) return {};
    for (std::size_t i = 0; i < first; ++i) {
        if (!((tag[i] >= 'a' && tag[i] <= 'z') || (tag[i] >= 'A' && tag[i] <= 'Z'))) return {};
    }
    if (tag.back() == '-') return {};
    return tag;
}

}  // namespace

std::vector<std::string> PageLanguages(const std::vector<std::string>& localeNames,
                                       const std::string& fallback) {
    std::vector<std::string> tags;
    for (const std::string& name : localeNames) {
        const std::string tag = TagOf(name);
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(tag);
    }
    if (tags.empty()) tags.push_back(fallback);
    return tags;
}

}  // namespace nimbra
