#pragma once

#include <string>
#include <string_view>

#include "platform/core/Data.h"

// Small text helpers: comparisons, digests and the hex form of bytes.

// Equal when compared without regard to the case of ASCII letters.
bool isEqualIgnoreCase(std::string_view text, std::string_view other);
// True when `part` occurs in `text` without regard to the case of ASCII letters; an empty `part`
// occurs nowhere.
bool containsStringIngoreCase(std::string_view text, std::string_view part);
// The MD5 digest of the text's bytes as 32 lower-case hex digits.
std::string md5(std::string_view text);
// The text before the first "@", or the whole text when it has none.
std::string stringByExtractingAtSign(std::string_view text);
// Each byte as two upper-case hex digits, no separators; "" for no bytes.
std::string stringFromHexData(std::string_view data);
// The reverse of stringFromHexData, two characters per byte, either case; an odd last character is
// one byte of its own ("abc" gives 0xAB 0x0C). A pair is read up to its first character that is no
// hex digit ("4g" gives 0x04, "g4" gives 0x00).
plat::Data dataFromHexString(std::string_view text);
