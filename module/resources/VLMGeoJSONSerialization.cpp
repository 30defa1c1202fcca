#include "module/resources/VLMGeoJSONSerialization.h"

#include <fcntl.h>
#include <simdjson.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/JsonDepth.h"
#include "platform/text/Localization.h"

namespace {

namespace od = simdjson::ondemand;

constexpr const char* kUnknownKey = "unknow";

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

// A large read fills two blocks of fresh memory from the front: the parser's index of the text (four
// bytes a structural character, written whole before the walk) and the entries' list. Faulting their
// pages in, 4 KB at a time, is most of a first read's time in the kernel; the prefaulter does it on a
// thread of its own, ahead of and beside the read. Only the system touches the pages there (populating
// a range leaves what is in it as it is), so a block let go of meanwhile comes to no harm.
// Blocks under kFrom are left to the read.
class Prefaulter {
public:
    static constexpr std::size_t kFrom = std::size_t{4} << 20;

    ~Prefaulter() { finish(); }

    void add(const void* start, std::size_t bytes) {
        if (bytes < kFrom) return;
        {
            std::lock_guard lock(mutex_);
            ranges_.push_back({start, bytes});
        }
        changed_.notify_one();
        if (thread_.joinable()) return;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            std::lock_guard lock(mutex_);
            ranges_.clear();
        }
    }

    // Stops the thread, whatever it has left undone abandoned, and waits for it.
    void finish() {
        {
            std::lock_guard lock(mutex_);
            finishing_ = true;
        }
        changed_.notify_one();
        if (thread_.joinable()) thread_.join();
        std::lock_guard lock(mutex_);
        ranges_.clear();
        finishing_ = false;
    }

private:
    // Small enough steps to stop soon when told to.
    static constexpr std::size_t kStep = std::size_t{256} << 10;

    void run() {
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return finishing_ || !ranges_.empty(); });
            if (finishing_) return;
            auto [start, bytes] = ranges_.front();
            ranges_.pop_front();
            lock.unlock();
            // Whole pages inside the block only.
            auto at = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
            const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) / page * page;
            bool going = true;
            while (going && at < end) {
                const std::size_t step = std::min<std::uintptr_t>(kStep, end - at);
                going = ::madvise(reinterpret_cast<void*>(at), step, MADV_POPULATE_WRITE) == 0;
                at += step;
                std::lock_guard check(mutex_);
                going = going && !finishing_;
            }
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<const void*, std::size_t>> ranges_;
    bool finishing_ = false;
    std::thread thread_;
};

// The parser allocates its index inside simdjson, out of the reader's reach but for this pointer,
// taken for the prefaulter alone. (An explicit instantiation may name a private member.)
template <auto Member>
struct ParserIndex {
    friend simdjson::internal::dom_parser_implementation* parserIndexOf(od::parser& parser) {
        return (parser.*Member).get();
    }
};
simdjson::internal::dom_parser_implementation* parserIndexOf(od::parser& parser);
template struct ParserIndex<&od::parser::implementation>;

enum class Outcome { kJSON, kNotJSON, kNotText, kUnreadable };

bool isJsonSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool isJsonNumber(std::string_view s) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i > start;
    };
    if (i < s.size() && s[i] == '-') ++i;
    if (i < s.size() && s[i] == '0') {
        ++i;
    } else if (i >= s.size() || s[i] < '1' || s[i] > '9' || !digits()) {
        return false;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == s.size();
}

// The parser refuses a few numbers that the JSON library reads: zero written with a huge negative
// exponent, and a document that is one number of over a thousand characters. `token` runs to the next
// structural character. Like the JSON library, a number beyond the range of a double is refused.
bool readRareNumber(std::string_view token, double& value) {
    while (!token.empty() && isJsonSpace(token.back())) token.remove_suffix(1);
    if (!isJsonNumber(token)) return false;
    value = std::strtod(std::string(token).c_str(), nullptr);
    return std::isfinite(value);
}

bool readDouble(od::value& v, double& value) {
    if (!v.get_double().get(value)) return true;
    // A number left unread is skipped by its container's iterator.
    return readRareNumber(v.raw_json_token(), value);
}

// A number as the JSON library keeps it: unsigned or signed integer when it fits, else a double.
bool readNumber(od::value& v, plat::Json& out) {
    if (v.raw_json_token().front() == '-') {
        std::int64_t i = 0;
        if (!v.get_int64().get(i)) {
            out = i;
            return true;
        }
    } else {
        std::uint64_t u = 0;
        if (!v.get_uint64().get(u)) {
            out = u;
            return true;
        }
    }
    double d = 0;
    if (!readDouble(v, d)) return false;
    out = d;
    return true;
}

// A text value. Without escapes it is taken from the file as it stands (the parser has checked its
// UTF-8 and control characters), saving a copy; with any it is unescaped, which checks them.
bool readText(od::value& value, std::string_view& text) {
    std::string_view token = value.raw_json_token();  // the quoted text and any white space after it
    while (isJsonSpace(token.back())) token.remove_suffix(1);
    const std::string_view content = token.substr(1, token.size() - 2);
    if (content.find('\\') != std::string_view::npos) return !value.get_string().get(text);
    od::raw_json_string raw;
    if (value.get_raw_json_string().get(raw)) return false;
    text = content;
    return true;
}

using FieldResult = simdjson::simdjson_result<od::field>;

// A text only checked: the parser has checked its UTF-8 and control characters, and unescaping it
// checks any escapes. It is read all the same: a container's iterator would skip a text followed by a
// colon as a member, even in an array.
bool checkText(od::value& value) {
    const std::string_view token = value.raw_json_token();  // the quoted text and any white space after it
    if (std::memchr(token.data(), '\\', token.size())) {
        std::string_view text;
        return !value.get_string().get(text);
    }
    od::raw_json_string raw;
    return !value.get_raw_json_string().get(raw);
}

// A number only checked; most are integers, which read quicker as such.
bool checkNumber(od::value& value) {
    std::uint64_t u = 0;
    if (!value.get_uint64().get(u)) return true;
    double d = 0;
    return readDouble(value, d);
}

// A member's name; unescaped (and its escapes checked) only when it has any.
bool memberName(FieldResult& field, std::string_view& name) {
    const char* start = field.key().value_unsafe().raw();
    const char* p = start;
    while (*p != '"' && *p != '\\') ++p;  // the parser has checked that the string is closed
    if (*p == '"') {
        name = std::string_view(start, static_cast<std::size_t>(p - start));
        return true;
    }
    return !field.unescaped_key().get(name);
}

// Which of `names` a member's name is, or -1. The names are compared with the text as it stands (it
// is padded, so reading past a shorter name stays in bounds); only a name that is none of them is
// looked at for an escape, which is then checked and the name compared again unescaped.
template <std::size_t N>
bool whichName(FieldResult& field, const std::array<std::string_view, N>& names, int& which) {
    const char* raw = field.key().value_unsafe().raw();
    for (std::size_t i = 0; i < N; ++i) {
        if (std::memcmp(raw, names[i].data(), names[i].size()) == 0 && raw[names[i].size()] == '"') {
            which = static_cast<int>(i);
            return true;
        }
    }
    which = -1;
    std::string_view name;
    if (!memberName(field, name)) return false;
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i]) which = static_cast<int>(i);
    return true;
}

// Calls `member(which, value)` for each member of `object`, `which` as whichName() gives it.
template <std::size_t N, class F>
bool forEachMember(od::object& object, const std::array<std::string_view, N>& names, F&& member) {
    for (auto result : object) {
        int which = -1;
        if (result.error() || !whichName(result, names, which)) return false;
        // Referred to, not copied: copies of these small structures stall the processor.
        od::field&& field = std::move(result).value_unsafe();
        if (!member(which, field.value())) return false;
    }
    return true;
}

// After the names the entries use come those the file is known to hold besides: found among the
// names, they are skipped without looking for escapes in them.
constexpr std::array<std::string_view, 2> kCollectionNames{"features", "type"};
constexpr std::array<std::string_view, 3> kFeatureNames{"geometry", "properties", "type"};
constexpr std::array<std::string_view, 2> kGeometryNames{"coordinates", "type"};
constexpr std::array<std::string_view, 4> kPropertyNames{"Id", "Name", "Address", "Status"};

// Reads the entries in one pass of the parser's On-Demand API. Every value is read, including those
// the entries do not use, so that a text is accepted exactly when it is JSON whose values each nest at
// most plat::kMaxJsonDepth deep; containers are walked with a bounded stack of iterators instead of
// recursion, so deep nesting can exhaust neither the stack nor memory.
class FeatureReader {
public:
    static FeatureReader& shared() {
        static FeatureReader reader;
        return reader;
    }
    // Reads share the parser and the text buffer, so one runs at a time. The parser's buffers (about
    // six times the largest text read, mostly never touched) and the text's stay for the next read.
    std::mutex mutex;

    // Maps a file's text for reading, or reads it into the text buffer where it cannot be mapped (a
    // file that tells no size). False when it cannot be read (not a regular file included).
    bool load(const std::filesystem::path& file) {
        textSize_ = 0;
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (ok && st.st_size > 0 && map(fd, static_cast<std::size_t>(st.st_size))) {
            ::close(fd);
            return true;
        }
        ok = ok && reserveText(static_cast<std::size_t>(st.st_size) + 1);  // room to see the end
        while (ok) {
            if (textSize_ == textCapacity_ && !reserveText(textCapacity_ + textCapacity_ / 2)) ok = false;
            if (!ok) break;
            const ssize_t got = ::read(fd, text_.get() + textSize_, textCapacity_ - textSize_);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            textSize_ += static_cast<std::size_t>(got);
        }
        ::close(fd);
        return ok;
    }

    bool copy(std::string_view text) {
        textSize_ = 0;
        if (!reserveText(text.size())) return false;
        std::memcpy(text_.get(), text.data(), text.size());
        textSize_ = text.size();
        return true;
    }

    // Reads the text loaded or copied. The entries wait in the reader for takeEntries(); they hold
    // copies of what they take from the text, so a mapped file is let go of at once.
    Outcome read(const std::string& unknown) {
        if (mapped_) {
            const Outcome outcome = read(mapped_, mappedSize_, mappedLength_, unknown);
            ::munmap(const_cast<char*>(mapped_), mappedLength_);
            mapped_ = nullptr;
            return outcome;
        }
        std::memset(text_.get() + textSize_, 0, simdjson::SIMDJSON_PADDING);
        return read(text_.get(), textSize_, textSize_ + simdjson::SIMDJSON_PADDING, unknown);
    }

    // `data` holds at least simdjson::SIMDJSON_PADDING readable bytes after `size`.
    Outcome read(const char* data, std::size_t size, std::size_t capacity, const std::string& unknown) {
        clearEntries();
        unknown_ = &unknown;
        end_ = data + size;
        if (!sizeParser(size)) return Outcome::kUnreadable;
        const Outcome outcome = iterate(data, size, capacity);
        prefaulter_.finish();
        return outcome;
    }

    Outcome iterate(const char* data, std::size_t size, std::size_t capacity) {
        od::document doc;
        if (auto error = parser_.iterate(data, size, capacity).get(doc)) {
            if (error == simdjson::MEMALLOC || error == simdjson::CAPACITY) return Outcome::kUnreadable;
            if (error == simdjson::UTF8_ERROR || !simdjson::validate_utf8(data, size))
                return Outcome::kNotText;
            return Outcome::kNotJSON;
        }
        const bool json = readDocument(doc);
        if (!json) {
            clearEntries();
            return Outcome::kNotJSON;
        }
        return Outcome::kJSON;
    }

    // The entries of the last read. Their list was sized ahead (reserveEntries()), so it is only
    // trimmed when that was well off.
    std::vector<VLMWiFiInfo> takeEntries() {
        std::vector<VLMWiFiInfo> list = std::exchange(entries_, {});
        if (list.capacity() - list.size() > list.size() / 8) list.shrink_to_fit();
        return list;
    }

private:
    struct Level {
        bool object = false;
        bool started = false;
        // Iterators compare with their end by their own state alone.
        od::array_iterator element;
        od::object_iterator member;
        plat::Json* target = nullptr;  // the container being kept, if any
    };

    // What a feature has shown so far; the values go straight into its entry.
    struct Feature {
        bool geometryFits = false;
        bool propertiesFit = true;  // without "properties" the entry has no Id and unknown texts
        bool hasName = false;
        bool hasAddress = false;
    };

    bool readDocument(od::document& doc) {
        od::json_type type;
        if (doc.type().get(type)) return false;
        switch (type) {
            case od::json_type::object: {
                od::object root;
                if (doc.get_object().get(root) || !readCollection(root)) return false;
                break;
            }
            case od::json_type::array: {
                od::array root;
                if (doc.get_array().get(root) || !walk(root, nullptr)) return false;
                break;
            }
            case od::json_type::string: {
                std::string_view text;
                if (doc.get_string().get(text)) return false;
                break;
            }
            case od::json_type::number: {
                double value = 0;
                if (doc.get_double().get(value)) {
                    std::string_view token;
                    if (doc.raw_json_token().get(token) || !readRareNumber(token, value)) return false;
                    std::string_view whole;
                    if (doc.raw_json().get(whole)) return false;
                }
                break;
            }
            case od::json_type::boolean: {
                // The parser's own reading of a document that is one literal takes "falsex" for false
                // and refuses "true" followed by more than one white space.
                std::string_view token;
                if (doc.raw_json_token().get(token)) return false;
                while (!token.empty() && isJsonSpace(token.back())) token.remove_suffix(1);
                std::string_view whole;
                if ((token != "true" && token != "false") || doc.raw_json().get(whole)) return false;
                break;
            }
            case od::json_type::null: {
                bool isNull = false;
                if (doc.is_null().get(isNull) || !isNull) return false;
                break;
            }
        }
        // Nothing may follow the value.
        return doc.is_alive() && doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
    }

    bool readCollection(od::object& root) {
        return forEachMember(root, kCollectionNames, [&](int which, od::value& value) {
            if (which != 0) return skipValue(value);
            entries_.clear();  // a repeated member replaces the earlier one
            featuresStart_ = value.raw_json_token().data();
            od::array features;
            const auto error = value.get_array().get(features);
            if (error == simdjson::INCORRECT_TYPE) return skipValue(value);
            return !error && readFeatures(features);
        });
    }

    bool readFeatures(od::array& features) {
        for (auto result : features) {
            od::value element;
            od::object feature;
            if (result.get(element)) return false;
            if (entries_.size() == entries_.capacity()) reserveEntries(element.raw_json_token().data());
            const auto error = element.get_object().get(feature);
            if (error == simdjson::INCORRECT_TYPE) {
                if (!skipValue(element)) return false;
            } else if (error || !readFeature(feature)) {
                return false;
            }
        }
        return true;
    }

    bool readFeature(od::object& object) {
        VLMWiFiInfo& info = entries_.emplace_back();  // given back when the feature does not fit
        Feature f;
        const bool read = forEachMember(object, kFeatureNames, [&](int which, od::value& value) {
            if (which == 0) {
                f.geometryFits = false;
                od::object geometry;
                const auto error = value.get_object().get(geometry);
                if (error == simdjson::INCORRECT_TYPE) return skipValue(value);
                return !error && readGeometry(geometry, info, f);
            }
            if (which == 1) {
                if (!info.indentifier.is_null()) info.indentifier = nullptr;
                f.hasName = f.hasAddress = f.propertiesFit = false;
                od::object properties;
                const auto error = value.get_object().get(properties);
                if (error == simdjson::INCORRECT_TYPE) return skipValue(value);
                f.propertiesFit = true;
                return !error && readProperties(properties, info, f);
            }
            return skipValue(value);
        });
        if (!read) return false;
        if (!f.geometryFits || !f.propertiesFit) {
            entries_.pop_back();
            return true;
        }
        if (!f.hasName) info.name = *unknown_;
        if (!f.hasAddress) info.address = *unknown_;
        return true;
    }

    bool readGeometry(od::object& geometry, VLMWiFiInfo& info, Feature& f) {
        return forEachMember(geometry, kGeometryNames, [&](int which, od::value& value) {
            if (which != 0) return skipValue(value);
            f.geometryFits = false;
            od::array coordinates;
            const auto error = value.get_array().get(coordinates);
            if (error == simdjson::INCORRECT_TYPE) return skipValue(value);
            return !error && readCoordinates(coordinates, info, f);
        });
    }

    bool readCoordinates(od::array& coordinates, VLMWiFiInfo& info, Feature& f) {
        int index = 0;
        bool numbers = true;
        for (auto result : coordinates) {
            od::value element;
            if (result.get(element)) return false;
            if (index < 2) {
                // Read as a number before its kind is looked at: it nearly always is one.
                double& position = index == 0 ? info.longitude : info.latitude;
                if (element.get_double().get(position)) {
                    od::json_type type;
                    if (element.type().get(type)) return false;
                    if (type == od::json_type::number) {
                        if (!readRareNumber(element.raw_json_token(), position)) return false;
                    } else {
                        numbers = false;
                        if (!skipValue(element)) return false;
                    }
                }
            } else if (!skipValue(element)) {
                return false;
            }
            ++index;
        }
        f.geometryFits = numbers && index >= 2;
        return true;
    }

    bool readProperties(od::object& properties, VLMWiFiInfo& info, Feature& f) {
        return forEachMember(properties, kPropertyNames, [&](int which, od::value& value) {
            switch (which) {
                case 0: {
                    // Most are unsigned integers; a failed attempt leaves the value unread.
                    std::uint64_t u = 0;
                    if (!value.get_uint64().get(u)) {
                        info.indentifier = u;
                        return true;
                    }
                    return readAny(value, &info.indentifier);
                }
                case 1:
                    return readOptionalText(value, info.name, f.hasName);
                case 2:
                    return readOptionalText(value, info.address, f.hasAddress);
                default:
                    return skipValue(value);
            }
        });
    }

    bool readOptionalText(od::value& value, std::string& text, bool& isText) {
        od::json_type type;
        if (value.type().get(type)) return false;
        isText = type == od::json_type::string;
        if (!isText) return skipValue(value);
        std::string_view s;
        if (!readText(value, s)) return false;
        text.assign(s.data(), s.size());
        return true;
    }

    // A value the entries do not use, checked.
    bool skipValue(od::value& value) {
        od::json_type type;
        if (value.type().get(type)) return false;
        switch (type) {
            case od::json_type::string:
                return checkText(value);
            case od::json_type::number:
                return checkNumber(value);
            default:
                return readAny(value, nullptr);
        }
    }

    // One value checked and, with `out`, kept as JSON.
    bool readAny(od::value& value, plat::Json* out) {
        od::json_type type;
        if (value.type().get(type)) return false;
        switch (type) {
            case od::json_type::array: {
                od::array array;
                if (value.get_array().get(array)) return false;
                return walk(array, out);
            }
            case od::json_type::object: {
                od::object object;
                if (value.get_object().get(object)) return false;
                return walk(object, out);
            }
            default:
                return readScalar(value, type, out);
        }
    }

    static bool readScalar(od::value& value, od::json_type type, plat::Json* out) {
        switch (type) {
            case od::json_type::string: {
                if (!out) return checkText(value);
                std::string_view text;
                if (!readText(value, text)) return false;
                *out = std::string(text);
                return true;
            }
            case od::json_type::number:
                return out ? readNumber(value, *out) : checkNumber(value);
            case od::json_type::boolean: {
                bool b = false;
                if (value.get_bool().get(b)) return false;
                if (out) *out = b;
                return true;
            }
            case od::json_type::null: {
                bool isNull = false;
                if (value.is_null().get(isNull) || !isNull) return false;
                if (out) *out = nullptr;
                return true;
            }
            default:
                return false;
        }
    }

    // A value, kept or passed over, may nest at most plat::kMaxJsonDepth deep: each level holds a place
    // here while it is read, and copying a kept one recurses once per level.
    bool push(od::array& array, plat::Json* target) {
        if (levels_.size() >= static_cast<std::size_t>(plat::kMaxJsonDepth)) return false;
        if (target) *target = plat::Json::array();
        Level& level = levels_.emplace_back();
        level.target = target;
        return !array.begin().get(level.element);
    }
    bool push(od::object& object, plat::Json* target) {
        if (levels_.size() >= static_cast<std::size_t>(plat::kMaxJsonDepth)) return false;
        if (target) *target = plat::Json::object();
        Level& level = levels_.emplace_back();
        level.object = true;
        level.target = target;
        return !object.begin().get(level.member);
    }

    template <class Container>
    bool walk(Container& container, plat::Json* target) {
        levels_.clear();
        if (!push(container, target)) return false;
        while (!levels_.empty()) {
            Level& top = levels_.back();
            od::value value;
            plat::Json* slot = nullptr;
            if (top.object) {
                if (top.started) ++top.member;
                top.started = true;
                if (top.member == od::object_iterator()) {
                    levels_.pop_back();
                    continue;
                }
                auto result = *top.member;
                std::string_view name;
                if (result.error() || !memberName(result, name)) return false;
                value = result.value().value_unsafe();
                if (top.target) slot = &(*top.target)[std::string(name)];
            } else {
                if (top.started) ++top.element;
                top.started = true;
                if (top.element == od::array_iterator()) {
                    levels_.pop_back();
                    continue;
                }
                if ((*top.element).get(value)) return false;
                if (top.target) slot = &top.target->emplace_back();
            }
            od::json_type type;
            if (value.type().get(type)) return false;
            if (type == od::json_type::array) {
                od::array array;
                if (value.get_array().get(array) || !push(array, slot)) return false;
            } else if (type == od::json_type::object) {
                od::object object;
                if (value.get_object().get(object) || !push(object, slot)) return false;
            } else if (!readScalar(value, type, slot)) {
                return false;
            }
        }
        return true;
    }

    // Room for the entries of the whole array, foreseen from those kept per byte so far (`at` is where
    // the next feature starts), with a little to spare. A list grown by doubling instead would move
    // every entry about once and, while it moves them, hold its old and new storage on top of the file.
    void reserveEntries(const char* at) {
        constexpr std::size_t kFirst = 64;
        const std::size_t kept = entries_.size();
        if (kept == 0) {
            entries_.reserve(kFirst);
            return;
        }
        const double foreseen = static_cast<double>(kept) * static_cast<double>(end_ - featuresStart_) /
                                static_cast<double>(at - featuresStart_);
        const auto withSpare = static_cast<std::size_t>(foreseen * 17 / 16) + kFirst;
        entries_.reserve(std::max(withSpare, kept + kept / 4));
        // The entries foreseen, not the spare.
        const auto ahead = static_cast<std::size_t>(std::max(foreseen - static_cast<double>(kept), 0.0));
        prefaulter_.add(entries_.data() + kept, ahead * sizeof(VLMWiFiInfo));
    }

    // Sizes the parser for a text of `size` bytes before it reads it, as iterating would, and has
    // the prefaulter fault in the part of its fresh index that a hotspot file surely fills: three
    // quarters of the text's size (its features, short names and all, fill seven eighths).
    // Its buffers stay for the next read, as simdjson keeps them, unless a larger text comes.
    bool sizeParser(std::size_t size) {
        if (parser_.capacity() >= size && parserIndexOf(parser_)) return true;
        if (parser_.allocate(size)) return false;
        prefaulter_.add(parserIndexOf(parser_)->structural_indexes.get(), size / 4 * 3);
        return true;
    }

    void clearEntries() { entries_ = {}; }

    // Maps a file's `size` bytes, then zeroed room for the parser's padding: the parser reads the
    // file's pages where the system keeps them, without a copy or a fresh buffer to fault in. The file
    // is replaced by renaming, never cut short in place, so what is mapped stays there while it is read.
    bool map(int fd, std::size_t size) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t length = (size + simdjson::SIMDJSON_PADDING + page - 1) / page * page;
        void* room = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (room == MAP_FAILED) return false;
        if (::mmap(room, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0) == MAP_FAILED) {
            ::munmap(room, length);
            return false;
        }
        mapped_ = static_cast<const char*>(room);
        mappedSize_ = size;
        mappedLength_ = length;
        return true;
    }

    // Room for `size` bytes of text and the parser's padding, the text read so far kept.
    bool reserveText(std::size_t size) {
        if (text_ && size <= textCapacity_) return true;
        std::unique_ptr<char[]> grown(new (std::nothrow) char[size + simdjson::SIMDJSON_PADDING]);
        if (!grown) return false;
        if (textSize_) std::memcpy(grown.get(), text_.get(), textSize_);
        text_ = std::move(grown);
        textCapacity_ = size;
        return true;
    }

    od::parser parser_;
    Prefaulter prefaulter_;
    // A file's text, mapped for one read.
    const char* mapped_ = nullptr;
    std::size_t mappedSize_ = 0;
    std::size_t mappedLength_ = 0;  // the padding and the rest of the last page included
    // A text given, or a file that cannot be mapped, is copied into a buffer kept, like the parser's,
    // for the next read: the application has the allocator map a block this large afresh each time, and
    // every read would fault its pages in.
    std::unique_ptr<char[]> text_;
    std::size_t textCapacity_ = 0;  // not counting the padding
    std::size_t textSize_ = 0;
    std::vector<Level> levels_;
    std::vector<VLMWiFiInfo> entries_;
    const char* featuresStart_ = nullptr;  // of the "features" array being read
    const char* end_ = nullptr;            // of the text
    const std::string* unknown_ = nullptr;
};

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
        auto found = feature.find("properties");
        if (found != feature.end() && !found->is_object()) continue;
        static const plat::Json kNoProperties = plat::Json::object();
        const plat::Json& properties = found != feature.end() ? *found : kNoProperties;
        VLMWiFiInfo& info = list.emplace_back();
        info.longitude = (*coordinates)[0].get<double>();
        info.latitude = (*coordinates)[1].get<double>();
        auto id = properties.find("Id");
        if (id != properties.end()) info.indentifier = *id;
        auto name = properties.find("Name");
        info.name = name != properties.end() && name->is_string() ? name->get<std::string>() : unknown;
        auto address = properties.find("Address");
        info.address =
            address != properties.end() && address->is_string() ? address->get<std::string>() : unknown;
    }
    return list;
}

std::vector<VLMWiFiInfo> VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(std::string_view text,
                                                                                      bool* isJSON) {
    const std::string unknown = plat::localized(kUnknownKey);
    FeatureReader& reader = FeatureReader::shared();
    std::lock_guard lock(reader.mutex);
    const Outcome outcome = reader.copy(text) ? reader.read(unknown) : Outcome::kUnreadable;
    if (isJSON) *isJSON = outcome == Outcome::kJSON;
    return reader.takeEntries();
}

std::optional<std::vector<VLMWiFiInfo>> VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(
    const std::filesystem::path& file, bool* isJSON) {
    if (isJSON) *isJSON = false;
    const std::string unknown = plat::localized(kUnknownKey);
    FeatureReader& reader = FeatureReader::shared();
    std::lock_guard lock(reader.mutex);
    if (!reader.load(file)) return std::nullopt;
    const Outcome outcome = reader.read(unknown);
    auto list = reader.takeEntries();
    if (outcome == Outcome::kNotText || outcome == Outcome::kUnreadable) return std::nullopt;
    if (isJSON) *isJSON = outcome == Outcome::kJSON;
    return list;
}
