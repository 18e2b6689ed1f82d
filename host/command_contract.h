// What a command takes, answers and saves, declared once: the bridge decodes arguments from it at
// the door, tests check answers (real and faked) against it, and the page reads it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nimbra {

using Json = nlohmann::json;

enum class Kind { Text, Integer, Number, Boolean, List, Object, Any };

std::string_view KindName(Kind kind);

struct ArgSpec {
    std::string_view name;
    Kind kind = Kind::Text;
    // Left out (or null), a required argument is refused; another takes its fallback.
    bool required = false;
    // Integer and Number: the inclusive range, when low < high.
    double low = 0;
    double high = 0;
    // Text: the values it may take, when any are given.
    std::span<const std::string_view> choices = {};
    // Given, a wrong or out-of-range value is refused with this text for the learner (a setting
    // the learner typed) instead of an error naming the argument.
    std::string_view refusal = {};
    // The value left out: text, or a number (a boolean: not 0).
    std::string_view fallbackText = {};
    double fallbackNumber = 0;
};

// One key of an answer. `always`: every answer has it.
struct KeySpec {
    std::string_view name;
    Kind kind;
    bool always = true;
};

struct AnswerSpec {
    Kind kind = Kind::Object;  // Object, or List of objects
    std::span<const KeySpec> keys = {};
    std::span<const KeySpec> shared = {};  // more keys, a group that several answers carry
};

// `saves`: the command changes what is saved, and its answer says so when a save failed
// (with the answer's `saved` false and `saveError`).
struct CommandSpec {
    std::string_view name;
    std::span<const ArgSpec> args;
    AnswerSpec answer;
    bool saves = false;
};

// The arguments of one call, checked against the command's declaration as they come in: an
// unknown key, a missing required one, a wrong type, a value out of range or not among the
// choices throws ArgumentError naming the key (or Refusal with the declared text). Reading a
// key that was never declared, or as another kind, is the program's fault (std::logic_error).
class Args {
  public:
    Args(const CommandSpec& spec, const Json& raw);

    bool has(std::string_view name) const;  // given, not null
    std::string text(std::string_view name) const;
    std::int64_t integer(std::string_view name) const;
    double number(std::string_view name) const;
    bool boolean(std::string_view name) const;
    const Json& json(std::string_view name) const;  // List, Object or Any; null when left out

  private:
    const ArgSpec& spec(std::string_view name, Kind kind) const;
    const Json* given(std::string_view name) const;

    const CommandSpec& command_;
    const Json& raw_;
};

// What is wrong with an answer against its declaration, empty when nothing: a key missing that
// is always there, an undeclared key, a value of the wrong kind. The keys a save adds are
// declared by `saves`.
std::string AnswerProblem(const CommandSpec& spec, const Json& answer);

// The declaration as JSON: {name: {args: [...], answer: {kind, keys}, saves}}.
Json ContractJson(std::span<const CommandSpec> commands);

}  // namespace nimbra
