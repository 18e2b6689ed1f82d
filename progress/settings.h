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

    bool operator==(const Settings&) const = default;
};

}  // namespace quillmere
