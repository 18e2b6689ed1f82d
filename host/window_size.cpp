/*
 * Chooses the window's opening size and turns a size into its line of text and back. The choice
 * starts from the remembered or preferred size, is cut to the work area less its margins, then
 * raised to the smallest size.
 */
#include "host/window_size.h"

#include <algorithm>
#include <charconv>

namespace nimbra {
namespace {

// Room for the title bar and the desktop's panels.
constexpr int kFrameWidth = 40, kFrameHeight = 60;
constexpr int kSmallestWidth = 320, kSmallestHeight = 240;
// A large screen is used but not filled: three quarters of it, at least the design size.
constexpr double kShareOfScreen = 0.75;

// Takes the number off the front of the text, so two calls in a row read width, then height. A
// failure gives -1, which the caller's lower bound rejects.
int parseInt(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data()) return -1;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

}  // namespace

WindowSize OpeningSize(WindowSize preferred, WindowSize area,
                       std::optional<WindowSize> remembered) {
    WindowSize size = preferred;
    if (remembered) {
        // The maximized flag comes along; width and height are still cut below.
        size = *remembered;
    } else if (area.width > 0 && area.height > 0) {
        // An area 2560 wide gives 1920, unless the preferred width is larger.
        size.width = std::max(preferred.width, static_cast<int>(area.width * kShareOfScreen));
        size.height = std::max(preferred.height, static_cast<int>(area.height * kShareOfScreen));
    }
    if (area.width > 0 && area.height > 0) {
        // An area 300 wide leaves 260 after the margin, so the inner max lifts the cap to 320.
        size.width = std::min(size.width, std::max(area.width - kFrameWidth, kSmallestWidth));
        size.height = std::min(size.height, std::max(area.height - kFrameHeight, kSmallestHeight));
    }
    size.width = std::max(size.width, kSmallestWidth);
    size.height = std::max(size.height, kSmallestHeight);
    return size;
}

std::string FormatWindowSize(const WindowSize& size) {
    return std::to_string(size.width) + " " + std::to_string(size.height) +
           (size.maximized ? " maximized" : "") + "\n";
}

std::optional<WindowSize> ParseWindowSize(std::string_view text) {
    WindowSize size;
    size.width = parseInt(text);
    size.height = parseInt(text);
    if (size.width < kSmallestWidth || size.height < kSmallestHeight || size.width > 100000 ||
        size.height > 100000)
        return std::nullopt;
    while (!text.empty() && (text.front() == ' ' || text.back() == '\n' || text.back() == ' ')) {
        if (text.front() == ' ')
            text.remove_prefix(1);
        else
            text.remove_suffix(1);
    }
    if (text == "maximized") {
        size.maximized = true;
    } else if (!text.empty()) {
        return std::nullopt;
    }
    return size;
}

}  // namespace nimbra
