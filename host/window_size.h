// The size the window opens at: the one the person last gave it, else one that uses a large
// screen; never larger than the screen's work area.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool maximized = false;
    bool operator==(const WindowSize&) const = default;
};

// `preferred` is the program's own size (its design size); `area` the work area's, 0 when
// unknown; `remembered` the size kept from the last run.
WindowSize OpeningSize(WindowSize preferred, WindowSize area, std::optional<WindowSize> remembered);

// The kept size as a line of text ("1440 860" or "1440 860 maximized"), and back; nothing
// for a text that is not one.
std::string FormatWindowSize(const WindowSize& size);
std::optional<WindowSize> ParseWindowSize(std::string_view text);

}  // namespace nimbra
