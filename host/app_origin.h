// The origin the page is served from; the bridge answers documents of this origin only.
#pragma once

#include <string>
#include <string_view>

namespace nimbra {

inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppHost = "quillmere";
inline constexpr std::string_view kAppOrigin = "app://quillmere";

// True when the URI's parsed scheme and host are the app origin's, with no user or port.
// Compared parsed, never by prefix: "app://quillmere.evil" is another origin.
bool IsAppOrigin(std::string_view uri);

}  // namespace nimbra
