/*
 * Parses JSON text into a value with a limit on nesting, and reads integers out of parsed values.
 * ParseJson runs the library's event parser over a DepthLimitedDom, which writes straight into
 * ParseJson's local result; malformed text and excess depth both leave as JsonError. The two
 * integer readers differ in strictness: ReadWholeNumber refuses what does not fit, while ReadInt32
 * truncates and clamps.
 */
#include "base/json_read.h"

#include <algorithm>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace nimbra {

namespace {

using Json = nlohmann::json;

// Builds the value from the library's events with a depth count. Its callback parser would do
// the same but scans the parent at every closing bracket: an object of n members costs O(n²).
class DepthLimitedDom : public nlohmann::json_sax<Json> {
  public:
    explicit DepthLimitedDom(Json& result) : result_(result) {}

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t& v) override { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& k) override {
        // One key is enough for all levels: open() has already placed a nested container under its
        // key before the keys inside it arrive.
        key_ = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const Json::exception& e) override {
        // The text is copied for ParseJson to throw; returning false ends the parse.
        error_ = e.what();
        return false;
    }
    const std::string& error() const { return error_; }

  private:
    // Places a value in the open container (or as the result) and answers where it went.
    Json* place(Json&& v) {
        if (stack_.empty()) {
            result_ = std::move(v);
            return &result_;
        }
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        // A repeated key finds its existing slot, so the last value wins: {"a":1,"a":2} gives a =
        // 2.
        Json& slot = parent[key_];
        slot = std::move(v);
        return &slot;
    }
    bool put(Json&& v) {
        place(std::move(v));
        return true;
    }
    bool open(Json&& container) {
        // Checked before the push, so exactly kMaxJsonDepth containers may be open at once;
        // scalars do not count. The throw passes through sax_parse directly to ParseJson's caller.
        if (stack_.size() >= static_cast<std::size_t>(kMaxJsonDepth))
            throw JsonError("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        stack_.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    Json& result_;
    // The open containers, outermost first. The pointers stay valid because only the innermost one
    // grows: a push_back may move its elements, but none of those is open then.
    std::vector<Json*> stack_;
    string_t key_;
    std::string error_;
};

}  // namespace

const char* JsonTypeName(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "空值";
        case Json::value_t::boolean:
            return "是或否";
        case Json::value_t::string:
            return "文字";
        case Json::value_t::array:
            return "列表";
        case Json::value_t::object:
            return "对象";
        default:
            return "数字";
    }
}

// The base is built before the member, so the name is read for the message before it is moved
// from.
ArgumentError::ArgumentError(std::string name, const std::string& reason)
    : std::invalid_argument(name.empty() ? "参数" + reason : "参数 " + name + " " + reason),
      argument(std::move(name)) {}

nlohmann::json ParseJson(std::string_view text, bool strict) {
    Json result;
    DepthLimitedDom sax(result);
    // With `strict`, anything but whitespace after the value is an error.
    if (!Json::sax_parse(text.begin(), text.end(), &sax, Json::input_format_t::json, strict))
        throw JsonError(sax.error());
    return result;
}

std::optional<std::int64_t> ReadWholeNumber(const nlohmann::json& value, std::int64_t low,
                                            std::int64_t high) {
    std::int64_t v = 0;
    // Tested first because is_number_integer() is also true for unsigned values, and one above the
    // int64 maximum would turn negative in the conversion.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        v = static_cast<std::int64_t>(u);
    } else if (value.is_number_integer()) {
        v = value.get<std::int64_t>();
    } else {
        return std::nullopt;
    }
    // Both bounds are inclusive.
    if (v < low || v > high) return std::nullopt;
    return v;
}

int ReadInt32(const nlohmann::json& value) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    switch (value.type()) {
        case Json::value_t::boolean:
            return value.get<bool>() ? 1 : 0;
        case Json::value_t::number_integer: {
            const auto v = value.get<std::int64_t>();
            return v < kMin ? kMin : v > kMax ? kMax : static_cast<int>(v);
        }
        case Json::value_t::number_unsigned: {
            const auto v = value.get<std::uint64_t>();
            return v > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<int>(v);
        }
        case Json::value_t::number_float: {
            // Drops the fraction towards zero, so -2.7 gives -2.
            const double v = std::trunc(value.get<double>());
            // NaN fails every comparison below and would reach the cast, which is undefined for
            // it; infinities are clamped.
            if (std::isnan(v)) return 0;
            return v <= kMin ? kMin : v >= kMax ? kMax : static_cast<int>(v);
        }
        default:
            throw JsonError(std::string("a number was expected, not ") + value.type_name());
    }
}

}  // namespace nimbra
