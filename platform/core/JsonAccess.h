#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Json.h"

// Reading members of JSON that came from a file or a server. The library's own readers throw when a
// member has another kind than asked; these give nothing instead, and never throw.
namespace plat::json {

// The member, or null when `object` is no object or lacks it.
const Json* member(const Json& object, std::string_view key);

std::optional<std::string> text(const Json& object, std::string_view key);
std::optional<bool> flag(const Json& object, std::string_view key);
// A finite number of any kind.
std::optional<double> number(const Json& object, std::string_view key);
// An integer, or a number without fraction, that fits in 64 bits.
std::optional<std::int64_t> wholeNumber(const Json& object, std::string_view key);
const Json* objectMember(const Json& object, std::string_view key);
const Json* arrayMember(const Json& object, std::string_view key);

// The same tests for a value itself.
bool isWholeNumber(const Json& value);
std::optional<std::int64_t> wholeNumberOf(const Json& value);
// An array of texts only.
bool isTextList(const Json& value);

// What kind of value this is, in words ("a text", "a number", ...), for messages about wrong kinds.
const char* kindName(const Json& value);

}  // namespace plat::json
