#include "speech/viseme.h"

#include "base/ascii.h"

namespace quillmere {
namespace {

int visemeOf(unsigned char byte) {
    switch (nimbra::AsciiLower(static_cast<char>(byte))) {
        case 'a':
        case 'e':
            return 1;
        case 'o':
        case 'u':
            return 2;
        case 'i':
        case 'y':
            return 3;
        case 'm':
        case 'b':
        case 'p':
            return 4;
        default:
            return 0;  // white space, other letters, digits, punctuation, non-ASCII
    }
}

}  // namespace

VisemeTimeline visemeTimeline(std::string_view text) {
    VisemeTimeline timeline;
    timeline.reserve(text.size() + 1);
    double t = 0.0;
    for (const char c : text) {
        timeline.emplace_back(t, visemeOf(static_cast<unsigned char>(c)));
        t += 0.12;  // added, not multiplied: the page's timeline carries the same rounding
    }
    timeline.emplace_back(t, 0);
    return timeline;
}

}  // namespace quillmere
