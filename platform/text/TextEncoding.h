#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequence.
bool isValidUTF8(std::string_view bytes);

// Whether an IANA character-set name ("GB2312", "gbk", "ISO-8859-1", "UTF-16LE"...) names an
// encoding this system can decode. Names with characters outside IANA's set are refused, so a
// peer cannot slip conversion options into the converter.
bool isSupportedCharset(std::string_view ianaName);

// The bytes in `ianaName`'s encoding as UTF-8 text; nullopt for an unknown charset or bytes that do
// not decode. GB2312 and GBK are read as GB 18030, their superset, as servers that declare them
// often send characters from beyond them.
std::optional<std::string> decodeToUTF8(std::string_view bytes, std::string_view ianaName);

// UTF-8 text in `ianaName`'s encoding; nullopt for an unknown charset, text that is not UTF-8, or a
// character the encoding cannot represent.
std::optional<std::string> encodeFromUTF8(std::string_view text, std::string_view ianaName);

// The charset parameter of a Content-Type value ("text/html; charset=GB2312" gives "GB2312"),
// unquoted; nullopt when there is none or it is empty.
std::optional<std::string> charsetFromContentType(std::string_view contentType);

}  // namespace plat
