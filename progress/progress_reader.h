// Reading the progress file's text into the store in one pass, without an intermediate JSON
// value for the records.
#pragma once

#include <string_view>

#include "progress/progress_store.h"

namespace quillmere {

// Merges the document in `text` into the store with the rules of ProgressStore::fromJson: all
// or nothing, the same types accepted. Text after the first value is not examined. Throws
// std::runtime_error (or the JSON library's error) for a text that is not such a document.
void readProgressText(std::string_view text, ProgressStore& store);

}  // namespace quillmere
