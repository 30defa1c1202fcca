#include "module/resources/VLMGeoJSONSerialization.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/core/JsonDepth.h"
#include "platform/text/Localization.h"

namespace {

constexpr const char* kUnknownKey = "unknow";

// A strict JSON reader (RFC 8259, as the JSON library accepts it) that builds hotspot entries while it
// reads, so the document is never held in memory. Containers it does not need are checked and
// skipped without recursion, so deep nesting cannot exhaust the stack. Any syntax error, or an "Id"
// nested too deeply to keep (plat::jsonNestingWithin), makes the whole text unreadable.
class FeatureReader {
public:
    FeatureReader(std::string_view text, std::vector<VLMWiFiInfo>& out, const std::string& unknown)
        : p_(text.data()), end_(text.data() + text.size()), out_(out), unknown_(unknown) {}

    bool read() {
        if (!peek('{')) {
            if (!skipValue()) return false;
            return atEnd();
        }
        ++p_;
        if (!peek('}')) {
            std::string key;
            do {
                if (!readKey(&key)) return false;
                if (key == "features") {
                    out_.clear();  // a repeated member replaces the earlier one
                    if (peek('[')) {
                        if (!readFeatures()) return false;
                    } else if (!skipValue()) {
                        return false;
                    }
                } else if (!skipValue()) {
                    return false;
                }
            } while (consume(','));
            if (!consume('}')) return false;
        } else {
            ++p_;
        }
        return atEnd();
    }

private:
    void ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool peek(char c) {
        ws();
        return p_ < end_ && *p_ == c;
    }
    bool consume(char c) {
        if (!peek(c)) return false;
        ++p_;
        return true;
    }
    bool atEnd() {
        ws();
        return p_ == end_;
    }
    static bool isNumberStart(char c) { return c == '-' || (c >= '0' && c <= '9'); }

    bool readKey(std::string* key) {
        if (!peek('"')) return false;
        if (key) key->clear();
        if (!readString(key)) return false;
        return consume(':');
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool readHex4(std::uint32_t& value) {
        if (end_ - p_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = hexDigit(p_[i]);
            if (digit < 0) return false;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        p_ += 4;
        return true;
    }

    static void appendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // At the opening quote. The text must already be valid UTF-8.
    bool readString(std::string* out) {
        ++p_;
        for (;;) {
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
            if (out) out->append(run, p_);
            if (p_ >= end_) return false;
            const char c = *p_++;
            if (c == '"') return true;
            if (c != '\\') return false;  // a raw control character
            if (p_ >= end_) return false;
            const char e = *p_++;
            char plain = 0;
            switch (e) {
                case '"':
                    plain = '"';
                    break;
                case '\\':
                    plain = '\\';
                    break;
                case '/':
                    plain = '/';
                    break;
                case 'b':
                    plain = '\b';
                    break;
                case 'f':
                    plain = '\f';
                    break;
                case 'n':
                    plain = '\n';
                    break;
                case 'r':
                    plain = '\r';
                    break;
                case 't':
                    plain = '\t';
                    break;
                case 'u': {
                    std::uint32_t cp = 0;
                    if (!readHex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a lone low surrogate
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    if (out) appendUtf8(*out, cp);
                    continue;
                }
                default:
                    return false;
            }
            if (out) *out += plain;
        }
    }

    // Checks the number's syntax; `integral` tells whether it has neither fraction nor exponent.
    bool scanNumber(const char*& start, bool& integral) {
        start = p_;
        integral = true;
        if (p_ < end_ && *p_ == '-') ++p_;
        if (p_ >= end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (*p_ >= '1' && *p_ <= '9') {
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        } else {
            return false;
        }
        if (p_ < end_ && *p_ == '.') {
            integral = false;
            ++p_;
            const char* digits = p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            if (p_ == digits) return false;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            const char* digits = p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            if (p_ == digits) return false;
        }
        return true;
    }

    static double toDouble(const char* start, const char* end) {
        double value = 0;
        auto [ptr, ec] = std::from_chars(start, end, value);
        if (ec == std::errc::result_out_of_range)
            return std::strtod(std::string(start, end).c_str(), nullptr);
        return value;
    }

    bool readNumber(double& value) {
        const char* start = nullptr;
        bool integral = true;
        if (!scanNumber(start, integral)) return false;
        value = toDouble(start, p_);
        return true;
    }

    // A number as the JSON library keeps it: unsigned or signed integer when it fits, else a double.
    bool readNumber(plat::Json& value) {
        const char* start = nullptr;
        bool integral = true;
        if (!scanNumber(start, integral)) return false;
        if (integral) {
            if (*start == '-') {
                std::int64_t i = 0;
                auto [ptr, ec] = std::from_chars(start, p_, i);
                if (ec == std::errc() && ptr == p_) {
                    value = i;
                    return true;
                }
            } else {
                std::uint64_t u = 0;
                auto [ptr, ec] = std::from_chars(start, p_, u);
                if (ec == std::errc() && ptr == p_) {
                    value = u;
                    return true;
                }
            }
        }
        value = toDouble(start, p_);
        return true;
    }

    bool readLiteral(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    bool skipScalar() {
        ws();
        if (p_ >= end_) return false;
        const char c = *p_;
        if (c == '"') return readString(nullptr);
        if (isNumberStart(c)) {
            const char* start = nullptr;
            bool integral = true;
            return scanNumber(start, integral);
        }
        if (c == 't') return readLiteral("true");
        if (c == 'f') return readLiteral("false");
        if (c == 'n') return readLiteral("null");
        return false;
    }

    // Any value, checked and dropped.
    bool skipValue() {
        std::string stack;  // '{' and '[' of the open containers
        for (;;) {
            ws();
            if (p_ >= end_) return false;
            if (*p_ == '{') {
                ++p_;
                if (peek('}')) {
                    ++p_;
                } else {
                    stack += '{';
                    if (!readKey(nullptr)) return false;
                    continue;
                }
            } else if (*p_ == '[') {
                ++p_;
                if (peek(']')) {
                    ++p_;
                } else {
                    stack += '[';
                    continue;
                }
            } else if (!skipScalar()) {
                return false;
            }
            // After a value: close containers or move to the next element.
            for (;;) {
                if (stack.empty()) return true;
                ws();
                if (p_ >= end_) return false;
                const char top = stack.back();
                if (*p_ == ',') {
                    ++p_;
                    if (top == '{' && !readKey(nullptr)) return false;
                    break;
                }
                if ((top == '{' && *p_ == '}') || (top == '[' && *p_ == ']')) {
                    ++p_;
                    stack.pop_back();
                    continue;
                }
                return false;
            }
        }
    }

    // Any value kept as JSON.
    bool readAnyValue(plat::Json& value) {
        ws();
        if (p_ >= end_) return false;
        const char c = *p_;
        if (c == '"') {
            std::string text;
            if (!readString(&text)) return false;
            value = std::move(text);
            return true;
        }
        if (isNumberStart(c)) return readNumber(value);
        if (c == 't' || c == 'f' || c == 'n') {
            if (!skipScalar()) return false;
            value = c == 'n' ? plat::Json() : plat::Json(c == 't');
            return true;
        }
        const char* start = p_;
        if (!skipValue()) return false;
        const std::string_view text(start, static_cast<std::size_t>(p_ - start));
        if (!plat::jsonNestingWithin(text)) return false;
        try {
            value = plat::Json::parse(text);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }

    bool readOptionalText(std::optional<std::string>& text) {
        if (peek('"')) {
            std::string value;
            if (!readString(&value)) return false;
            text = std::move(value);
            return true;
        }
        text.reset();
        return skipValue();
    }

    bool readFeatures() {
        ++p_;  // '['
        if (peek(']')) {
            ++p_;
            return true;
        }
        do {
            if (peek('{')) {
                if (!readFeature()) return false;
            } else if (!skipValue()) {
                return false;
            }
        } while (consume(','));
        return consume(']');
    }

    struct Feature {
        bool geometryFits = false;
        bool propertiesFit = false;
        double longitude = 0;
        double latitude = 0;
        plat::Json identifier;
        std::optional<std::string> name;
        std::optional<std::string> address;
    };

    // Calls `member` with each key of the object at the reader; the callback reads the value.
    template <class F>
    bool readObject(F&& member) {
        ++p_;  // '{'
        if (peek('}')) {
            ++p_;
            return true;
        }
        do {
            if (!readKey(&key_)) return false;
            if (!member(key_)) return false;
        } while (consume(','));
        return consume('}');
    }

    bool readFeature() {
        Feature f;
        bool ok = readObject([&](const std::string& key) {
            if (key == "geometry") {
                if (!peek('{')) {
                    f.geometryFits = false;
                    return skipValue();
                }
                return readGeometry(f);
            }
            if (key == "properties") {
                f.identifier = nullptr;
                f.name.reset();
                f.address.reset();
                if (!peek('{')) {
                    f.propertiesFit = false;
                    return skipValue();
                }
                f.propertiesFit = true;
                return readProperties(f);
            }
            return skipValue();
        });
        if (!ok) return false;
        if (f.geometryFits && f.propertiesFit) {
            VLMWiFiInfo& info = out_.emplace_back();
            info.indentifier = std::move(f.identifier);
            info.name = f.name ? std::move(*f.name) : unknown_;
            info.address = f.address ? std::move(*f.address) : unknown_;
            info.latitude = f.latitude;
            info.longitude = f.longitude;
        }
        return true;
    }

    bool readGeometry(Feature& f) {
        f.geometryFits = false;
        return readObject([&](const std::string& key) {
            if (key != "coordinates") return skipValue();
            f.geometryFits = false;
            if (!peek('[')) return skipValue();
            return readCoordinates(f);
        });
    }

    bool readCoordinates(Feature& f) {
        ++p_;  // '['
        if (peek(']')) {
            ++p_;
            return true;
        }
        int index = 0;
        bool numbers = true;
        do {
            ws();
            if (index < 2 && p_ < end_ && isNumberStart(*p_)) {
                if (!readNumber(index == 0 ? f.longitude : f.latitude)) return false;
            } else {
                if (index < 2) numbers = false;
                if (!skipValue()) return false;
            }
            ++index;
        } while (consume(','));
        if (!consume(']')) return false;
        f.geometryFits = numbers && index >= 2;
        return true;
    }

    bool readProperties(Feature& f) {
        return readObject([&](const std::string& key) {
            if (key == "Id") return readAnyValue(f.identifier);
            if (key == "Name") return readOptionalText(f.name);
            if (key == "Address") return readOptionalText(f.address);
            return skipValue();
        });
    }

    const char* p_;
    const char* end_;
    std::vector<VLMWiFiInfo>& out_;
    const std::string& unknown_;
    std::string key_;
};

}  // namespace

bool VLMGeoJSONSerialization::isValidUTF8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = s + text.size();
    while (s < end) {
        if (*s < 0x80) {
            ++s;
            continue;
        }
        int extra = 0;
        std::uint32_t cp = 0;
        if ((*s & 0xE0) == 0xC0) {
            extra = 1;
            cp = *s & 0x1F;
        } else if ((*s & 0xF0) == 0xE0) {
            extra = 2;
            cp = *s & 0x0F;
        } else if ((*s & 0xF8) == 0xF0) {
            extra = 3;
            cp = *s & 0x07;
        } else {
            return false;
        }
        if (end - s <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((s[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i] & 0x3F);
        }
        static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        s += extra + 1;
    }
    return true;
}

namespace {

// An upper bound of the number of features, so the list is allocated once.
std::size_t estimatedFeatureCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("\"properties\""); at != std::string_view::npos;
         at = text.find("\"properties\"", at + 12))
        ++count;
    return count;
}

}  // namespace

std::vector<VLMWiFiInfo> VLMGeoJSONSerialization::wifiEntityFromFeatureCollection(
    const plat::Json& featureCollection) {
    std::vector<VLMWiFiInfo> list;
    if (!featureCollection.is_object()) return list;
    auto features = featureCollection.find("features");
    if (features == featureCollection.end() || !features->is_array()) return list;
    const std::string unknown = plat::localized(kUnknownKey);
    list.reserve(features->size());
    for (const auto& feature : *features) {
        if (!feature.is_object()) continue;
        auto geometry = feature.find("geometry");
        if (geometry == feature.end() || !geometry->is_object()) continue;
        auto coordinates = geometry->find("coordinates");
        if (coordinates == geometry->end() || !coordinates->is_array() || coordinates->size() < 2 ||
            !(*coordinates)[0].is_number() || !(*coordinates)[1].is_number())
            continue;
        auto properties = feature.find("properties");
        if (properties == feature.end() || !properties->is_object()) continue;
        VLMWiFiInfo& info = list.emplace_back();
        info.longitude = (*coordinates)[0].get<double>();
        info.latitude = (*coordinates)[1].get<double>();
        auto id = properties->find("Id");
        if (id != properties->end()) info.indentifier = *id;
        auto name = properties->find("Name");
        info.name = name != properties->end() && name->is_string() ? name->get<std::string>() : unknown;
        auto address = properties->find("Address");
        info.address =
            address != properties->end() && address->is_string() ? address->get<std::string>() : unknown;
    }
    return list;
}

std::vector<VLMWiFiInfo> VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(std::string_view text,
                                                                                      bool* isJSON) {
    std::vector<VLMWiFiInfo> list;
    if (isJSON) *isJSON = false;
    if (!isValidUTF8(text)) return list;
    list.reserve(estimatedFeatureCount(text));
    const std::string unknown = plat::localized(kUnknownKey);
    FeatureReader reader(text, list, unknown);
    if (!reader.read()) return {};
    if (isJSON) *isJSON = true;
    return list;
}
