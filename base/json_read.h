// Reading JSON values into fixed-width fields without undefined behaviour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nimbra {

// Documents nested deeper than this are refused: writing or copying them recurses per level.
inline constexpr int kMaxJsonDepth = 512;

// Parses JSON from outside (page messages, the progress file). `strict`: the whole text must
// be one value; otherwise text after the first value is not examined. Throws the library's
// parse error, or its out_of_range error for nesting deeper than kMaxJsonDepth.
nlohmann::json ParseJson(std::string_view text, bool strict = true);

// A JSON number or boolean as a signed 32-bit integer: fractions cut toward zero, true is 1.
// Values outside the range saturate instead of being undefined. Other types throw the JSON
// library's type error.
int ReadInt32(const nlohmann::json& value);

// A JSON number as a double; anything else, booleans included, throws the library's type error.
double ReadNumber(const nlohmann::json& value);

// Command arguments, read per key with a default. Arguments that are not an object fail as the
// JSON library's value() does; a present key of the wrong type fails with its type error.
int ArgInt(const nlohmann::json& args, const char* key, int fallback);
double ArgDouble(const nlohmann::json& args, const char* key, double fallback);
bool ArgBool(const nlohmann::json& args, const char* key, bool fallback);
std::string ArgString(const nlohmann::json& args, const char* key, const std::string& fallback);

}  // namespace nimbra
