#include "base/json_read.h"

#include <cmath>
#include <limits>
#include <string>

namespace nimbra {

namespace {

using Json = nlohmann::json;

// The library's DOM builder with a depth count. Its callback parser would do the same but scans
// the parent at every closing bracket, which makes an object of n members cost O(n²).
class DepthLimitedDom : public nlohmann::detail::json_sax_dom_parser<Json> {
  public:
    explicit DepthLimitedDom(Json& result) : json_sax_dom_parser(result, true) {}

    bool start_object(std::size_t n) {
        enter();
        return json_sax_dom_parser::start_object(n);
    }
    bool end_object() {
        --depth_;
        return json_sax_dom_parser::end_object();
    }
    bool start_array(std::size_t n) {
        enter();
        return json_sax_dom_parser::start_array(n);
    }
    bool end_array() {
        --depth_;
        return json_sax_dom_parser::end_array();
    }

  private:
    void enter() {
        if (++depth_ > kMaxJsonDepth) {
            throw nlohmann::detail::out_of_range::create(
                406, "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels", nullptr);
        }
    }

    int depth_ = 0;
};

}  // namespace

nlohmann::json ParseJson(std::string_view text, bool strict) {
    Json result;
    DepthLimitedDom sax(result);
    Json::sax_parse(text.begin(), text.end(), &sax, Json::input_format_t::json, strict);
    return result;
}

int ReadInt32(const nlohmann::json& value) {
    using Json = nlohmann::json;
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
            const double v = std::trunc(value.get<double>());
            if (std::isnan(v)) return 0;
            return v <= kMin ? kMin : v >= kMax ? kMax : static_cast<int>(v);
        }
        default:
            return value.get<int>();  // throws: "type must be number, but is ..."
    }
}

double ReadNumber(const nlohmann::json& value) {
    if (!value.is_number()) {
        throw nlohmann::detail::type_error::create(
            302, std::string("type must be number, but is ") + value.type_name(), &value);
    }
    return value.get<double>();
}

namespace {

const nlohmann::json* FindArg(const nlohmann::json& args, const char* key) {
    if (!args.is_object()) {
        throw nlohmann::detail::type_error::create(
            306, std::string("cannot use value() with ") + args.type_name(), &args);
    }
    const auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

}  // namespace

int ArgInt(const nlohmann::json& args, const char* key, int fallback) {
    const auto* v = FindArg(args, key);
    return v ? ReadInt32(*v) : fallback;
}

double ArgDouble(const nlohmann::json& args, const char* key, double fallback) {
    const auto* v = FindArg(args, key);
    return v ? v->get<double>() : fallback;
}

bool ArgBool(const nlohmann::json& args, const char* key, bool fallback) {
    const auto* v = FindArg(args, key);
    return v ? v->get<bool>() : fallback;
}

std::string ArgString(const nlohmann::json& args, const char* key, const std::string& fallback) {
    const auto* v = FindArg(args, key);
    return v ? v->get<std::string>() : fallback;
}

}  // namespace nimbra
