/*
 * Looks up object members by key and checks their kind before reading, so a mismatch gives an
 * empty result instead of the library's exception. Lookups by key go through one function, and the
 * typed readers then test the value it found. A missing key, a JSON null and a wrong kind
 * therefore look the same to callers of the typed readers.
 */
#include "platform/core/JsonAccess.h"

#include <cmath>
#include <limits>

namespace plat::json {

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    // The pointer refers into `object`: adding or erasing members there can leave it dangling,
    // since ordered_json keeps them in a vector.
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get_ref<const std::string&>();
}

std::optional<bool> flag(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<double> number(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    // Integers beyond 2^53 may be rounded here; wholeNumber keeps them exact.
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<std::int64_t> wholeNumberOf(const Json& value) {
    // Must come first: is_number_integer() is also true for unsigned values, and reading 2^63 as
    // signed would turn it negative.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2^63 is the first double beyond the range.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2233720368547758e18 ||
            d >= 9.2233720368547758e18)
            return std::nullopt;
        // The cast is undefined outside the range, hence the checks before it. 1e3 gives 1000, 2.5
        // gives nothing, and -2^63 still fits.
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

bool isWholeNumber(const Json& value) {
    return wholeNumberOf(value).has_value();
}

std::optional<std::int64_t> wholeNumber(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    return v ? wholeNumberOf(*v) : std::nullopt;
}

const Json* objectMember(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    return v && v->is_object() ? v : nullptr;
}

const Json* arrayMember(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    return v && v->is_array() ? v : nullptr;
}

bool isTextList(const Json& value) {
    if (!value.is_array()) return false;
    // An empty array passes, as no item fails the test.
    for (const auto& item : value)
        if (!item.is_string()) return false;
    return true;
}

// The result is a string literal, so callers may keep the pointer.
const char* kindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "true or false";
        case Json::value_t::string:
            return "a text";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::binary:
            return "bytes";
        case Json::value_t::discarded:
            return "no value";
    }
    return "no value";
}

}  // namespace plat::json
