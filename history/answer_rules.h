// What an answer from outside (a backup's history, another computer's journal) must hold to be
// taken in: one rule for both, so that neither lets in what the other refuses.
#pragma once

#include <cstddef>
#include <string_view>

#include "history/study_history.h"

namespace quillmere {

inline constexpr std::size_t kMaxBookBytes = 256;
inline constexpr std::size_t kMaxDeviceBytes = 64;

// A known action, counts not below zero nor absurd, texts of sound UTF-8 within their sizes
// (the word of 1 to `maxWordBytes` bytes), a finite ease, an origin of letters, digits and
// hyphens only.
bool isSoundAnswer(const Answer& a, std::size_t maxWordBytes);
// An installation's id as sync names it: 1 to kMaxDeviceBytes of [0-9a-z-].
bool isDeviceId(std::string_view id);

}  // namespace quillmere
