/*
 * Turns one English word into a WAV held in memory, with a timeline of mouth shapes to go with it.
 * sayWord refuses text or a voice it cannot use, has flite synthesize the word, trims the silence
 * at the front and packs the remaining samples. The same cut is then taken off the times of
 * flite's segments, so sound and mouth stay in step. Loaded voices are shared between calls, so
 * the speaking speed is set on the voice before each synthesis.
 */
#include "speech/flite_speech.h"

extern "C" {
#include <flite/flite.h>
cst_voice* register_cmu_us_rms(const char* voxdir);
cst_voice* register_cmu_us_slt(const char* voxdir);
cst_voice* register_cmu_us_awb(const char* voxdir);
cst_voice* register_cmu_us_kal16(const char* voxdir);
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

namespace quillmere {
namespace {

// flite_init runs once and its failure is remembered: every later call then gives null. An unknown
// id also gives null and is not stored, so the map holds only usable voices.
cst_voice* voiceNamed(std::string_view id) {
    static const bool ready = flite_init() == 0;
    if (!ready) return nullptr;
    // Each voice is loaded the first time it is asked for, then kept.
    static std::map<std::string, cst_voice*, std::less<>> loaded;
    if (const auto it = loaded.find(id); it != loaded.end()) return it->second;
    cst_voice* voice = nullptr;
    if (id == "rms") voice = register_cmu_us_rms(nullptr);
    if (id == "slt") voice = register_cmu_us_slt(nullptr);
    if (id == "awb") voice = register_cmu_us_awb(nullptr);
    if (id == "kal16") voice = register_cmu_us_kal16(nullptr);
    if (voice) loaded.emplace(std::string(id), voice);
    return voice;
}

// Lowest byte first, as RIFF wants whatever the machine's own order: 16 in 4 bytes comes out as 10
// 00 00 00 in hex.
void putLittle(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A word is heard as it is shown: flite begins each with a breath of silence, cut here to this
// much before the first sound (a sample this loud, about -36 dB of full scale, which flite's
// own faint noise never reaches).
constexpr double kLeadInSeconds = 0.020;
constexpr int kSoundLevel = 500;

// The first sample to keep.
std::uint32_t leadInEnd(const cst_wave* wave) {
    const auto samples = static_cast<std::uint32_t>(std::max(cst_wave_num_samples(wave), 0));
    const auto channels = static_cast<std::uint32_t>(std::max(cst_wave_num_channels(wave), 1));
    const short* pcm = cst_wave_samples(wave);
    // Counts frames, not single samples; with several channels only the first is listened to.
    std::uint32_t first = 0;
    while (first < samples && std::abs(pcm[first * channels]) < kSoundLevel) ++first;
    if (first == samples) return 0;  // no sound at all: nothing to cut to
    const auto keep = static_cast<std::uint32_t>(kLeadInSeconds * cst_wave_sample_rate(wave));
    // At 16000 Hz `keep` is 320 frames: sound first met at frame 2000 cuts at 1680, at frame 100
    // nothing is cut. Without the test the unsigned subtraction would wrap round.
    return first > keep ? first - keep : 0;
}

// `from` is in frames and must not exceed the wave's length, or the unsigned count wraps;
// leadInEnd keeps to this.
std::string riff(const cst_wave* wave, std::uint32_t from) {
    const auto samples = static_cast<std::uint32_t>(std::max(cst_wave_num_samples(wave), 0)) - from;
    const auto channels = static_cast<std::uint32_t>(std::max(cst_wave_num_channels(wave), 1));
    const auto rate = static_cast<std::uint32_t>(cst_wave_sample_rate(wave));
    const std::uint32_t data = samples * channels * 2;
    std::string out = "RIFF";
    // The size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
    // data chunk's header make 36.
    putLittle(out, 36 + data, 4);
    out += "WAVEfmt ";
    putLittle(out, 16, 4);
    putLittle(out, 1, 2);  // PCM
    putLittle(out, channels, 2);
    putLittle(out, rate, 4);
    putLittle(out, rate * channels * 2, 4);
    putLittle(out, channels * 2, 2);
    putLittle(out, 16, 2);
    out += "data";
    putLittle(out, data, 4);
    const short* pcm = cst_wave_samples(wave) + static_cast<std::size_t>(from) * channels;
    for (std::uint32_t i = 0; i < samples * channels; ++i)
        putLittle(out, static_cast<std::uint16_t>(pcm[i]), 2);
    return out;
}

struct UtteranceDeleter {
    void operator()(cst_utterance* u) const { delete_utterance(u); }
};

}  // namespace

// At least one ASCII letter is required: "don't" passes, "42" and any accented letter do not.
bool isSpeakableWord(std::string_view text) {
    if (text.empty() || text.size() > kMaxSpokenWordBytes) return false;
    bool letter = false;
    for (const char c : text) {
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        letter = letter || alpha;
        if (!alpha && !(c >= '0' && c <= '9') && c != ' ' && c != '-' && c != '\'' && c != '.')
            return false;
    }
    return letter;
}

int visemeOfPhone(std::string_view phone) {
    static const std::map<std::string_view, int> kShapes = {
        {"aa", 1}, {"ae", 1}, {"ah", 1}, {"aw", 1}, {"ay", 1}, {"eh", 1}, {"er", 1},
        {"ey", 1}, {"ao", 2}, {"ow", 2}, {"oy", 2}, {"uh", 2}, {"uw", 2}, {"w", 2},
        {"ih", 3}, {"iy", 3}, {"y", 3},  {"m", 4},  {"b", 4},  {"p", 4}};
    const auto it = kShapes.find(phone);
    return it == kShapes.end() ? 0 : it->second;
}

std::optional<SpokenWord> sayWord(std::string_view text, std::string_view voiceId, double stretch) {
    if (!isSpeakableWord(text)) return std::nullopt;
    // NaN would pass through clamp unchanged, so anything not finite becomes 1.0 first.
    stretch = std::clamp(std::isfinite(stretch) ? stretch : 1.0, 0.5, 2.0);
    cst_voice* voice = voiceNamed(voiceId);
    if (!voice) return std::nullopt;
    flite_feat_set_float(voice->features, "duration_stretch", static_cast<float>(stretch));
    // The wave belongs to the utterance, which must outlive every use of `wave` below.
    const std::unique_ptr<cst_utterance, UtteranceDeleter> utt(
        flite_synth_text(std::string(text).c_str(), voice));
    const cst_wave* wave = utt ? utt_wave(utt.get()) : nullptr;
    if (!wave || cst_wave_num_samples(wave) <= 0 || cst_wave_sample_rate(wave) <= 0)
        return std::nullopt;
    SpokenWord spoken;
    const std::uint32_t from = leadInEnd(wave);
    const double cut = static_cast<double>(from) / cst_wave_sample_rate(wave);
    spoken.wav = riff(wave, from);
    spoken.seconds = static_cast<double>(cst_wave_num_samples(wave) - static_cast<int>(from)) /
                     cst_wave_sample_rate(wave);
    // The mouth moves with the sound: its timeline starts where the cut audio does.
    double start = 0.0;
    for (const cst_item* s = utt_rel_head(utt.get(), "Segment"); s; s = item_next(s)) {
        const double end = item_feat_float(s, "end");
        const double at = std::max(0.0, start - cut);
        const int shape = visemeOfPhone(item_feat_string(s, "name"));
        // With a cut of 0.18 s and segments ending at 0.15, 0.20 and 0.30, the first two both land
        // at 0 and the second's shape wins; the third starts at about 0.02.
        if (!spoken.visemes.empty() && spoken.visemes.back().first == at)
            spoken.visemes.back().second = shape;  // a shape cut away before the sound began
        else
            spoken.visemes.emplace_back(at, shape);
        start = end;
    }
    // Closes the mouth when the last segment ends, never later than the audio itself.
    spoken.visemes.emplace_back(std::clamp(start - cut, 0.0, spoken.seconds), 0);
    return spoken;
}

}  // namespace quillmere
