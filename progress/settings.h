// The learner's choices, kept in the progress file.
#pragma once

#include <string>

namespace quillmere {

struct Settings {
    std::string mode = "spelling";
    std::string accent = "en-US";
    std::string lastBook = "cet6";
    bool sound = true;
    bool alwaysOnTop = false;
    bool comboBonus = true;
    // Say each word as it appears: "auto" (in dictation, not in spelling), "on" or "off".
    std::string speakNew = "auto";

    bool operator==(const Settings&) const = default;
};

}  // namespace quillmere
