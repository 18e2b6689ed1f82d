// The window's configuration, fixed when the program starts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "host/app_origin.h"
#include "host/page_zoom.h"

namespace nimbra {

struct AppConfig {
    std::string name = "nimbra-app";  // what automation sessions are told
    std::string appId;                // reverse-DNS application id; empty: none
    std::string version = "0.0.0";
    std::string title = "Nimbra App";
    // The page's language when the desktop's locale names none (the C locale).
    std::string language = "en-US";
    std::int32_t width = 1024;  // client size in logical (96-dpi) pixels
    std::int32_t height = 768;
    PageScale scale;  // the page grows with a window larger than its design size
    bool center = true;
    bool resizable = true;
    bool alwaysOnTop = false;
    // The desktop's dark variant for what the toolkit draws itself (a select's list, tooltips,
    // the file dialog): a dark page would otherwise open white menus.
    bool darkTheme = false;
    bool devTools = false;
    std::string url;                             // the first page
    std::uint32_t backgroundColor = 0x00290C0F;  // 0x00BBGGRR
    // Static files missing from memory are looked up here (a developer's build tree only);
    // empty: none. Used only while TrustedStaticFolder accepts it.
    std::filesystem::path staticFolder;

    static std::uint8_t Red(std::uint32_t c) { return c & 0xFF; }
    static std::uint8_t Green(std::uint32_t c) { return (c >> 8) & 0xFF; }
    static std::uint8_t Blue(std::uint32_t c) { return (c >> 16) & 0xFF; }
};

}  // namespace nimbra
