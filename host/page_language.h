// The languages the page is told it speaks in (navigator.language, and the default locale of
// its Intl functions).
#pragma once

#include <string>
#include <vector>

namespace nimbra {

// BCP 47 tags from the desktop's locale names, most wanted first: "zh_CN.UTF-8", "zh_CN", "zh",
// "C" give "zh-CN", "zh". The C and POSIX locales name no language, and a tag they would give
// ("C") makes Intl throw: `fallback` stands in when no name gives a tag.
std::vector<std::string> PageLanguages(const std::vector<std::string>& localeNames,
                                       const std::string& fallback);

}  // namespace nimbra
