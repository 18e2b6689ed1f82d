// The web path a spoken word's audio is fetched from: /speech/<voice>/<stretch‰>/<text>.wav,
// the text percent-encoded. Everything in it is checked when it comes back, as any request is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

inline constexpr std::string_view kSpeechPrefix = "/speech/";

struct SpeechRequest {
    std::string text;
    std::string voice;
    int stretchPermille = 1000;  // how much longer than the voice speaks, in thousandths

    double stretch() const { return stretchPermille / 1000.0; }
};

// The stretch as it travels in a path (and so as words are said and kept).
int stretchPermilleOf(double stretch);

std::string speechPath(const SpeechRequest& request);

// The request a path asks for; nothing unless the voice is a plain name, the stretch within
// 0.5–2 and the text a speakable word.
std::optional<SpeechRequest> speechRequestOf(std::string_view path);

}  // namespace quillmere
