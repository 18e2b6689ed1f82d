// A struct's member named by its key in a file, of one of the types files hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace quillmere {

template <typename T>
using FieldMember = std::variant<std::int32_t T::*, double T::*, std::string T::*, bool T::*>;

template <typename T>
struct Field {
    std::string_view key;
    FieldMember<T> member;
};

}  // namespace quillmere
