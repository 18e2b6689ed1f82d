// Words spoken on the native side by flite, in the voice the learner picks: the audio as a
// WAV file, and the mouth shapes from the phones actually spoken, timed as the audio plays.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "speech/viseme.h"

namespace quillmere {

// The longest text spoken this way: a word or a phrase of a list.
inline constexpr std::size_t kMaxSpokenWordBytes = 64;

// What a word list may hold and a voice can say: ASCII letters and digits, spaces, hyphens,
// apostrophes and full stops, at least one letter, at most kMaxSpokenWordBytes.
bool isSpeakableWord(std::string_view text);

struct SpokenWord {
    std::string wav;  // RIFF, 16-bit mono PCM
    VisemeTimeline visemes;
    double seconds = 0.0;
};

// The text said in `voice` (rms, slt, awb or kal16: the settings' kVoiceIds); `stretch`
// lengthens the speech (1 as the voice speaks, 1.25 a quarter slower). Nothing for a text no
// voice should say, or a voice that cannot be loaded. flite keeps state of its own and is not
// safe from two threads at once: one thread calls this (the SpeechWorker's).
std::optional<SpokenWord> sayWord(std::string_view text, std::string_view voice, double stretch);

// The mouth shape of a phone of flite's US English phone set.
int visemeOfPhone(std::string_view phone);

}  // namespace quillmere
