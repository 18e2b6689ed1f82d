// Mouth shapes for the avatar while the page speaks a text.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace quillmere {

// [seconds from the start, mouth-shape class 0..4]
using VisemeTimeline = std::vector<std::pair<double, int>>;

// One entry per byte of the text, 0.12 s apart by repeated addition, then a closing 0.
VisemeTimeline visemeTimeline(std::string_view text);

}  // namespace quillmere
