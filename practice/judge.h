// Turning a finished answer into a quality score from 1 to 5.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quillmere {

// Reads "typed", "errorCount" and "elapsedMs" of a "word.grade" argument object and answers
// {"correct", "q", "accuracy", "errorCount"}. Changes nothing.
nlohmann::json judgeAnswer(const nlohmann::json& args, const std::string& wordId);

}  // namespace quillmere
