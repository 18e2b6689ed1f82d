/*
 * Holds a command's arguments and its answer to what its CommandSpec declares. Building an Args
 * checks the whole raw JSON at once, so the typed readers can later convert values without
 * checking them again. A bad value from the page surfaces as an ArgumentError or a Refusal, while
 * a handler that reads an argument it never declared gets a std::logic_error. AnswerProblem
 * applies the same kind test to what a command returns, and ContractJson writes the declarations
 * out as JSON.
 */
#include "host/command_contract.h"

#include <cmath>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "base/json_read.h"
#include "base/utf8.h"
#include "host/command_registry.h"

namespace nimbra {
namespace {

// A value quoted in an error is cut short: it may be anything the page sent.
std::string shortened(const std::string& text) {
    return TruncateUtf8(text, 64);
}

// Equal bounds mean no range is declared, so a range admitting a single value cannot be expressed
// this way.
bool ranged(const ArgSpec& a) {
    return a.low < a.high;
}

// A number as the learner reads it in a range: 1, 0.8, 36500.
std::string numberText(double v) {
    // Fifteen digits keep 0.8 as "0.8" rather than its binary tail, and 1234567 whole where the
    // stream's default of six would give 1.23457e+06.
    std::ostringstream out;
    out << std::setprecision(15) << v;
    return out.str();
}

bool isKind(const Json& v, Kind kind) {
    switch (kind) {
        case Kind::Text:
            return v.is_string();
        case Kind::Integer:
            // A float counts when it has no fraction: 3.0 passes, 3.5 does not. Infinity equals
            // its own truncation, so isfinite has to rule it out; Args::integer relies on that
            // before its cast.
            return v.is_number_integer() ||
                   (v.is_number_float() && std::isfinite(v.get<double>()) &&
                    std::trunc(v.get<double>()) == v.get<double>());
        case Kind::Number:
            return v.is_number();
        case Kind::Boolean:
            return v.is_boolean();
        case Kind::List:
            return v.is_array();
        case Kind::Object:
            return v.is_object();
        case Kind::Any:
            return true;
    }
    return false;
}

const char* expectedName(Kind kind) {
    switch (kind) {
        case Kind::Text:
            return "文字";
        case Kind::Integer:
            return "整数";
        case Kind::Number:
            return "数字";
        case Kind::Boolean:
            return "是或否";
        case Kind::List:
            return "列表";
        case Kind::Object:
            return "对象";
        case Kind::Any:
            break;
    }
    return "值";
}

const ArgSpec* findArg(const CommandSpec& command, std::string_view name) {
    for (const ArgSpec& a : command.args) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

// A refusal text declared on the argument replaces the specific reason and changes the exception
// type as well. A missing required argument does not come through here: the Args constructor
// throws ArgumentError for it directly.
[[noreturn]] void refuse(const ArgSpec& a, const std::string& reason) {
    if (!a.refusal.empty()) throw Refusal(std::string(a.refusal));
    throw ArgumentError(std::string(a.name), reason);
}

// The kind is tested first because the later steps read the value as a double or a string without
// asking again.
void check(const ArgSpec& a, const Json& v) {
    if (!isKind(v, a.kind))
        refuse(a, std::string("应为") + expectedName(a.kind) + "，而不是" + JsonTypeName(v));
    if ((a.kind == Kind::Integer || a.kind == Kind::Number) && ranged(a)) {
        const double n = v.get<double>();
        // Both ends are allowed. Written as a negated "inside" test so that NaN, for which each
        // comparison is false, is refused too.
        if (!(n >= a.low && n <= a.high))
            refuse(a, "应在 " + numberText(a.low) + " 到 " + numberText(a.high) + " 之间");
    }
    if (a.kind == Kind::Text && !a.choices.empty()) {
        const std::string& text = v.get_ref<const std::string&>();
        std::string names;
        for (std::string_view c : a.choices) {
            // A match ends the whole check; the names gathered so far only serve the message when
            // nothing matches.
            if (c == text) return;
            names += (names.empty() ? "" : "、") + std::string(c);
        }
        refuse(a, "应为 " + names + " 之一，而不是“" + shortened(text) + "”");
    }
}

Json argJson(const ArgSpec& a) {
    Json out = {{"name", a.name}, {"kind", KindName(a.kind)}, {"required", a.required}};
    // Bounds, choices and refusal are written only when declared, so a reader must take a missing
    // key as "no such limit". Fallback values are not written.
    if (ranged(a)) {
        out["low"] = a.low;
        out["high"] = a.high;
    }
    if (!a.choices.empty()) {
        Json choices = Json::array();
        for (std::string_view c : a.choices) choices.push_back(c);
        out["choices"] = std::move(choices);
    }
    if (!a.refusal.empty()) out["refusal"] = a.refusal;
    return out;
}

}  // namespace

std::string_view KindName(Kind kind) {
    switch (kind) {
        case Kind::Text:
            return "text";
        case Kind::Integer:
            return "integer";
        case Kind::Number:
            return "number";
        case Kind::Boolean:
            return "boolean";
        case Kind::List:
            return "list";
        case Kind::Object:
            return "object";
        case Kind::Any:
            break;
    }
    return "any";
}

// A null `raw` stands for no arguments at all. A null value under a declared name skips the check
// and counts as not given, so it still fails if that argument is required. Unknown names are
// refused before missing ones are looked for.
Args::Args(const CommandSpec& command, const Json& raw) : command_(command), raw_(raw) {
    if (!raw.is_null() && !raw.is_object())
        throw ArgumentError("", std::string("应为对象，而不是") + JsonTypeName(raw));
    if (raw.is_object()) {
        for (const auto& [key, value] : raw.items()) {
            const ArgSpec* a = findArg(command, key);
            if (!a) throw ArgumentError(shortened(key), "不是这个命令的参数");
            if (!value.is_null()) check(*a, value);
        }
    }
    for (const ArgSpec& a : command.args) {
        if (a.required && !given(a.name)) throw ArgumentError(std::string(a.name), "不能缺少");
    }
}

// Null for an absent argument and for an explicit JSON null alike, which is what sends the readers
// to their fallbacks.
const Json* Args::given(std::string_view name) const {
    if (!raw_.is_object()) return nullptr;
    const auto it = raw_.find(name);
    return it == raw_.end() || it->is_null() ? nullptr : &*it;
}

// Readers call this before looking at the value, so a wrong name or kind in a handler throws even
// when the page left the argument out. Passing Kind::Any accepts whatever kind is declared; an
// argument declared Any matches no typed reader and has to be read with json().
const ArgSpec& Args::spec(std::string_view name, Kind kind) const {
    const ArgSpec* a = findArg(command_, name);
    if (!a || (a->kind != kind && kind != Kind::Any))
        throw std::logic_error(std::string(command_.name) + " reads " + std::string(name) +
                               " as it is not declared");
    return *a;
}

bool Args::has(std::string_view name) const {
    spec(name, Kind::Any);
    return given(name) != nullptr;
}

std::string Args::text(std::string_view name) const {
    const ArgSpec& a = spec(name, Kind::Text);
    const Json* v = given(name);
    return v ? v->get<std::string>() : std::string(a.fallbackText);
}

std::int64_t Args::integer(std::string_view name) const {
    const ArgSpec& a = spec(name, Kind::Integer);
    const Json* v = given(name);
    if (!v) return static_cast<std::int64_t>(a.fallbackNumber);
    if (v->is_number_integer()) return v->get<std::int64_t>();
    // A whole number written with a fraction (3.0), or beyond 64 bits: saturated, never UB.
    const double d = v->get<double>();
    // Just under 2^63 (about 9.223e18), so the cast is always defined: 1e19 becomes 9.2e18.
    constexpr double kLimit = 9.2e18;
    return static_cast<std::int64_t>(d < -kLimit ? -kLimit : d > kLimit ? kLimit : d);
}

double Args::number(std::string_view name) const {
    const ArgSpec& a = spec(name, Kind::Number);
    const Json* v = given(name);
    return v ? v->get<double>() : a.fallbackNumber;
}

bool Args::boolean(std::string_view name) const {
    const ArgSpec& a = spec(name, Kind::Boolean);
    const Json* v = given(name);
    // The numeric fallback doubles as the boolean one: anything but 0 is true.
    return v ? v->get<bool>() : a.fallbackNumber != 0;
}

const Json& Args::json(std::string_view name) const {
    spec(name, Kind::Any);
    // One shared null, so that a reference can be returned when nothing was given.
    static const Json kNull;
    const Json* v = given(name);
    return v ? *v : kNull;
}

// Returns the first mismatch found, or an empty string when the answer fits. For a list each item
// must be an object with the declared keys, and an empty list passes; any other declared kind is
// checked as one object.
std::string AnswerProblem(const CommandSpec& spec, const Json& answer) {
    std::vector<KeySpec> keys(spec.answer.keys.begin(), spec.answer.keys.end());
    keys.insert(keys.end(), spec.answer.shared.begin(), spec.answer.shared.end());
    const auto objectProblem = [&spec, &keys](const Json& object, const std::string& where) {
        if (!object.is_object()) return where + "不是对象";
        for (const KeySpec& k : keys) {
            const auto it = object.find(k.name);
            if (it == object.end()) {
                if (k.always) return where + "缺少 " + std::string(k.name);
                continue;
            }
            // Unlike in arguments, a null here is not "absent": it fails unless the key is
            // declared Any.
            if (!isKind(*it, k.kind))
                return where + std::string(k.name) + " 应为" + expectedName(k.kind);
        }
        for (const auto& [key, value] : object.items()) {
            bool declared = false;
            for (const KeySpec& k : keys) declared = declared || k.name == key;
            // A saving command may carry these two undeclared; they are neither required nor
            // checked for kind.
            if (spec.saves && (key == "saved" || key == "saveError")) declared = true;
            if (!declared) return where + "多了没有声明的 " + key;
        }
        return std::string();
    };
    if (spec.answer.kind == Kind::List) {
        if (!answer.is_array()) return "应为列表";
        for (std::size_t i = 0; i < answer.size(); ++i) {
            // Items are counted from 1 in the message: index 0 is reported as "第 1 项".
            std::string problem = objectProblem(answer[i], "第 " + std::to_string(i + 1) + " 项");
            if (!problem.empty()) return problem;
        }
        return {};
    }
    return objectProblem(answer, "");
}

Json ContractJson(std::span<const CommandSpec> commands) {
    Json out = Json::object();
    for (const CommandSpec& c : commands) {
        Json args = Json::array();
        for (const ArgSpec& a : c.args) args.push_back(argJson(a));
        Json keys = Json::array();
        // Shared keys are flattened in after the command's own, so the output does not tell them
        // apart.
        for (const auto group : {c.answer.keys, c.answer.shared}) {
            for (const KeySpec& k : group)
                keys.push_back(
                    {{"name", k.name}, {"kind", KindName(k.kind)}, {"always", k.always}});
        }
        out[std::string(c.name)] = {
            {"args", std::move(args)},
            {"answer", {{"kind", KindName(c.answer.kind)}, {"keys", std::move(keys)}}},
            {"saves", c.saves}};
    }
    return out;
}

}  // namespace nimbra
