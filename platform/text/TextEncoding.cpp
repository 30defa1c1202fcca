/*
 * Converts text between UTF-8 and charsets named by their IANA labels, and finds such a label in a
 * Content-Type value. A label is first cleaned and sorted into UTF-8, which is handled here by a
 * strict validity check, or a name for iconv, which does the other conversions. Several Chinese
 * labels are mapped to one wider charset on the way. Conversion is all or nothing: an unusable
 * label or malformed input gives nullopt, not partial text.
 */
#include "platform/text/TextEncoding.h"

#include <iconv.h>

#include <cerrno>

#include "platform/text/AsciiText.h"

namespace plat {
namespace {

// The result points into the same storage as the argument, so it must not outlive it.
std::string_view trimmedView(std::string_view s) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// IANA charset names use letters, digits and a few marks; iconv reads "//" and "," as options.
bool isCharsetName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.' || c == ':' || c == '+' || c == '(' || c == ')';
        if (!ok) return false;
    }
    return true;
}

// Iconv means only that the label is well formed; whether iconv knows it shows when a converter is
// opened.
enum class Kind { Unknown, Utf8, Iconv };

struct Charset {
    Kind kind = Kind::Unknown;
    std::string iconvName;
};

// Removes outer spaces and one pair of matching quotes, then compares without regard to case. The
// label "GBK", quotes included, becomes gbk and resolves to GB18030. A name not listed here goes
// to iconv in its given case.
Charset resolve(std::string_view ianaName) {
    std::string_view name = trimmedView(ianaName);
    // The size check keeps a lone quote character from counting as both ends of a pair.
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
        name = trimmedView(name.substr(1, name.size() - 2));
    if (!isCharsetName(name)) return {};
    const std::string key = asciiLowercase(std::string(name));
    if (key == "utf-8" || key == "utf8" || key == "unicode-1-1-utf-8") return {Kind::Utf8, {}};
    // GB18030 extends GBK, which extends GB2312, so one decoder reads them all, including text
    // labelled with the narrower name but using characters beyond it.
    static constexpr std::string_view kChinese[] = {
        "gb2312",   "gbk",        "x-gbk",           "cp936",     "ms936",   "windows-936", "euc-cn",
        "csgb2312", "gb_2312-80", "csiso58gb231280", "iso-ir-58", "chinese", "gb18030",     "csgb18030"};
    for (std::string_view alias : kChinese)
        if (key == alias) return {Kind::Iconv, "GB18030"};
    return {Kind::Iconv, std::string(name)};
}

// Owns the iconv descriptor, so copying is disabled: two owners would close it twice. Check ok()
// before calling convert().
class Converter {
public:
    Converter(const std::string& to, const std::string& from) : cd_(::iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (ok()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Any invalid or cut-off input fails the whole conversion: no replacement characters.
    std::optional<std::string> convert(std::string_view input) {
        // The extra 16 keeps the buffer from being empty, even for empty input, so doubling it
        // below really makes it grow.
        std::string out(input.size() * 2 + 16, '\0');
        // iconv takes a non-const pointer but does not write to the input.
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t used = 0;
        bool flushing = false;
        for (;;) {
            // Worked out again each round, because the resize below may move the buffer.
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            // Once the input is used up, a call without input lets iconv write what a stateful
            // charset needs to return to its initial state.
            const std::size_t r = flushing ? ::iconv(cd_, nullptr, nullptr, &outPtr, &outLeft)
                                           : ::iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            used = out.size() - outLeft;
            if (r != static_cast<std::size_t>(-1)) {
                if (flushing) break;
                flushing = true;
                continue;
            }
            // E2BIG means only that the output is full. iconv has already advanced `in` and
            // `inLeft`, so after growing the buffer the loop carries on where it stopped; a full
            // buffer while flushing repeats the flush.
            if (errno != E2BIG) return std::nullopt;
            out.resize(out.size() * 2);
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

// The first byte fixes the length and the allowed range of the second byte; later bytes need only
// be 80 to BF. E4 B8 AD passes as one three-byte character, while E0 9F BF fails because 9F is
// below A0.
bool isValidUTF8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        // The raised lower bounds, A0 after E0 and 90 after F0, reject characters written with
        // more bytes than they need. First bytes C0 and C1 are refused for the same reason.
        unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c == 0xE0)
            len = 3, lo = 0xA0;
        else if (c == 0xED)
            len = 3, hi = 0x9F;  // no surrogates
        else if (c >= 0xE1 && c <= 0xEF)
            len = 3;
        else if (c == 0xF0)
            len = 4, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            len = 4;
        else if (c == 0xF4)
            len = 4, hi = 0x8F;  // nothing above U+10FFFF
        else
            return false;
        // Must come before the reads below, which would otherwise run past the end on a cut-off
        // character.
        if (n - i < len) return false;
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (std::size_t k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
        i += len;
    }
    return true;
}

// Opens a converter to UTF-8 and closes it at once, so for iconv charsets the answer is about
// decoding.
bool isSupportedCharset(std::string_view ianaName) {
    const Charset cs = resolve(ianaName);
    if (cs.kind == Kind::Utf8) return true;
    return cs.kind == Kind::Iconv && Converter("UTF-8", cs.iconvName).ok();
}

std::optional<std::string> decodeToUTF8(std::string_view bytes, std::string_view ianaName) {
    const Charset cs = resolve(ianaName);
    // UTF-8 input is returned byte for byte once it passes the check.
    if (cs.kind == Kind::Utf8) return isValidUTF8(bytes) ? std::optional<std::string>(bytes) : std::nullopt;
    if (cs.kind != Kind::Iconv) return std::nullopt;
    Converter converter("UTF-8", cs.iconvName);
    if (!converter.ok()) return std::nullopt;
    return converter.convert(bytes);
}

std::optional<std::string> encodeFromUTF8(std::string_view text, std::string_view ianaName) {
    // Checked before the label is looked at, so malformed text fails whatever the target charset
    // is.
    if (!isValidUTF8(text)) return std::nullopt;
    const Charset cs = resolve(ianaName);
    if (cs.kind == Kind::Utf8) return std::string(text);
    if (cs.kind != Kind::Iconv) return std::nullopt;
    Converter converter(cs.iconvName, "UTF-8");
    if (!converter.ok()) return std::nullopt;
    return converter.convert(text);
}

// Walks the parameters after the media type; `pos` stands on the ';' before the next one. For
// text/html; format=x; Charset=GBK it passes over format and returns GBK, with the value's case
// kept.
std::optional<std::string> charsetFromContentType(std::string_view contentType) {
    std::size_t pos = contentType.find(';');
    while (pos != std::string_view::npos) {
        ++pos;
        // A quoted value may hold ';', so the end of a parameter depends on its value.
        const std::size_t eq = contentType.find('=', pos);
        const std::size_t semi = contentType.find(';', pos);
        if (eq == std::string_view::npos) return std::nullopt;
        // A parameter without '=' ends at its ';'. Without this step its name would run on into
        // the next parameter and hide a charset there.
        if (semi != std::string_view::npos && semi < eq) {
            pos = semi;
            continue;
        }
        const std::string name = asciiLowercase(std::string(trimmedView(contentType.substr(pos, eq - pos))));
        std::size_t v = eq + 1;
        while (v < contentType.size() && (contentType[v] == ' ' || contentType[v] == '\t')) ++v;
        std::string value;
        std::size_t end;
        if (v < contentType.size() && contentType[v] == '"') {
            end = v + 1;
            while (end < contentType.size() && contentType[end] != '"') {
                // A backslash is dropped and the character after it taken as it is, so an escaped
                // quote does not end the value.
                if (contentType[end] == '\\' && end + 1 < contentType.size()) ++end;
                value += contentType[end++];
            }
            // Searching from the closing quote passes over a ';' inside the value. If the quote is
            // never closed, this finds nothing and the value is the rest of the text.
            end = contentType.find(';', end);
        } else {
            end = contentType.find(';', v);
            value = std::string(trimmedView(
                contentType.substr(v, end == std::string_view::npos ? std::string_view::npos : end - v)));
        }
        if (name == "charset") {
            // The first charset parameter decides: an empty one gives nullopt even if another
            // follows.
            if (value.empty()) return std::nullopt;
            return value;
        }
        pos = end;
    }
    return std::nullopt;
}

}  // namespace plat
