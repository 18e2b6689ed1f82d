// Reading JSON values into fixed-width fields without undefined behaviour.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nimbra {

// Documents nested deeper than this are refused: writing or copying them recurses per level.
inline constexpr int kMaxJsonDepth = 512;

// JSON from outside that is not what it must be: too deeply nested, or of the wrong type.
class JsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A command argument that is wrong. `argument` is its name (empty: the arguments as a whole);
// `reason` says in Chinese what is wrong with it ("应为文字，而不是数字").
class ArgumentError : public std::invalid_argument {
  public:
    ArgumentError(std::string argument, const std::string& reason);
    std::string argument;
};

// Parses JSON from outside (page messages, the progress file). `strict`: the whole text must
// be one value; otherwise text after the first value is not examined. Throws JsonError for a
// text that is not JSON or nests deeper than kMaxJsonDepth.
nlohmann::json ParseJson(std::string_view text, bool strict = true);

// A JSON number or boolean as a signed 32-bit integer: fractions cut toward zero, true is 1.
// Values outside the range saturate instead of being undefined. Other types throw JsonError.
int ReadInt32(const nlohmann::json& value);

// A JSON integer within [low, high]; nothing for any other value (a fraction, a number out of
// the range, another type), which is never converted.
std::optional<std::int64_t> ReadWholeNumber(const nlohmann::json& value, std::int64_t low,
                                            std::int64_t high);

// A JSON value's type as the learner reads it in an error: 文字, 数字, 列表 ...
const char* JsonTypeName(const nlohmann::json& value);

}  // namespace nimbra
