/*
 * Turns a speech request into its web path and back. speechPath writes the path without checking
 * the request; speechRequestOf takes one apart and gives nothing if a part breaks its rule. The
 * stretch travels as whole thousandths, so that equal stretches give equal text.
 */
#include "speech/speech_address.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/percent_decode.h"
#include "speech/flite_speech.h"

namespace quillmere {
namespace {

constexpr int kMinPermille = 500;
constexpr int kMaxPermille = 2000;
constexpr std::string_view kEnding = ".wav";

// Checks only the form of the name; whether such a voice exists is settled in sayWord.
bool isVoiceName(std::string_view name) {
    return !name.empty() && name.size() <= 16 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// The next segment of `rest` up to "/", which is taken off.
std::string_view takeSegment(std::string_view& rest) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    // With no slash left the rest must become empty here: npos + 1 wraps to 0 and would keep the
    // whole text.
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    return segment;
}

}  // namespace

// A stretch of 1.4 / 1.2 becomes 1167; one beyond the limits takes the nearer limit.
int stretchPermilleOf(double stretch) {
    if (!std::isfinite(stretch)) return 1000;
    return std::clamp(static_cast<int>(std::lround(stretch * 1000)), kMinPermille, kMaxPermille);
}

std::string speechPath(const SpeechRequest& request) {
    std::string path(kSpeechPrefix);
    path += request.voice + "/" + std::to_string(request.stretchPermille) + "/";
    for (const char c : request.text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (plain) {
            path.push_back(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            // A char may be negative, which would index before the table; as unsigned, a space
            // (0x20) gives %20.
            const auto byte = static_cast<unsigned char>(c);
            path += {'%', kHex[byte >> 4], kHex[byte & 15]};
        }
    }
    return path + std::string(kEnding);
}

std::optional<SpeechRequest> speechRequestOf(std::string_view path) {
    if (path.substr(0, kSpeechPrefix.size()) != kSpeechPrefix) return std::nullopt;
    std::string_view rest = path.substr(kSpeechPrefix.size());
    SpeechRequest request;
    request.voice = std::string(takeSegment(rest));
    const std::string_view permille = takeSegment(rest);
    // Longer than the ending means at least one byte of text, and keeps the subtraction from
    // wrapping.
    if (!isVoiceName(request.voice) || rest.size() <= kEnding.size() ||
        rest.substr(rest.size() - kEnding.size()) != kEnding) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(permille.data(), permille.data() + permille.size(),
                                              request.stretchPermille);
    // The number must fill its segment: "1250x" stops early and is refused.
    if (error != std::errc() || end != permille.data() + permille.size() ||
        request.stretchPermille < kMinPermille || request.stretchPermille > kMaxPermille) {
        return std::nullopt;
    }
    auto text = nimbra::PercentDecoded(rest.substr(0, rest.size() - kEnding.size()));
    // Checked after decoding, so a "%2F" is judged as the slash it stands for and refused.
    if (!text || !isSpeakableWord(*text)) return std::nullopt;
    request.text = std::move(*text);
    return request;
}

}  // namespace quillmere
