/*
 * Makes the map's cluster markers and works out what changes between two sets of them. Positions
 * are rounded to whole units of 1e-5 degrees, and this pair of integers is the identity behind
 * hash, isEqual and diffClusterAnnotations. A marker takes its texts either from a shared hotspot
 * entry or from strings of its own; setting a text by hand moves it from the first state to the
 * second for good. The title of a counted cluster is composed once, when the marker is
 * constructed.
 */
#include "module/hotspots/TBClusterAnnotation.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "platform/text/Localization.h"

namespace {

// The degrees as "%.5F" prints them, its digits read as one number: the stored value correctly rounded,
// not its decimal text. Values too large for that (no coordinate) and non-finite ones share one each.
std::int64_t roundedFiveDecimals(double degrees) {
    if (std::isnan(degrees)) return std::numeric_limits<std::int64_t>::min();
    // The limit keeps the digits within 64 bits: 12 before the point and 5 after make at most 17.
    // Infinities end here too, by their sign.
    if (!(std::fabs(degrees) < 1e12))
        return degrees < 0 ? std::numeric_limits<std::int64_t>::min() + 1
                           : std::numeric_limits<std::int64_t>::max();
    char text[48];
    const auto end = std::to_chars(text, text + sizeof text, degrees, std::chars_format::fixed, 5).ptr;
    std::int64_t digits = 0;
    // The point and the sign are skipped: -23.5 prints as "-23.50000" and gives -2350000. A tiny
    // negative value prints as "-0.00000" and gives 0, the same as zero itself.
    for (const char* c = text; c != end; ++c)
        if (*c >= '0' && *c <= '9') digits = digits * 10 + (*c - '0');
    return text[0] == '-' ? -digits : digits;
}

// Whole numbers make equality exact and keep it in step with the hash. 1.000001 and 1.000004 both
// become 100000, while 0.000004 and 0.000006 become 0 and 1, although they lie closer together.
struct MarkerKey {
    std::int64_t latitude, longitude;
    bool operator==(const MarkerKey&) const = default;
};
struct MarkerKeyHash {
    std::size_t operator()(const MarkerKey& k) const {
        const std::size_t h = std::hash<std::int64_t>()(k.latitude);
        // The factor makes the order of the two count, so swapped coordinates do not simply share
        // a hash. Unsigned overflow wraps and does no harm.
        return h * 1000003u ^ std::hash<std::int64_t>()(k.longitude);
    }
};
MarkerKey keyOf(const TBClusterAnnotation& a) {
    return {a.roundedLatitude(), a.roundedLongitude()};
}

}  // namespace

// The table's format takes one integer ("%ld" or "%d"); anything else is left as it is.
TBClusterTitleFormat::TBClusterTitleFormat(const std::string& format) {
    // The order of this list decides, not the place in the text, and only the first occurrence is
    // cut out: "about %ld spots" is split into "about " and " spots".
    for (const char* conversion : {"%ld", "%lld", "%zd", "%d"}) {
        const auto at = format.find(conversion);
        if (at != std::string::npos) {
            before_ = format.substr(0, at);
            after_ = format.substr(at + std::strlen(conversion));
            takesCount_ = true;
            return;
        }
    }
    before_ = format;
}

std::string TBClusterTitleFormat::title(std::int64_t count) const {
    if (!takesCount_) return before_;
    // A 64-bit integer needs at most 20 characters with its sign, so the conversion cannot run out
    // of room.
    char digits[24];
    const std::size_t length =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, count).ptr - digits);
    // One string of the final length, filled in place: a pass makes one per cluster.
    std::string text(before_.size() + length + after_.size(), '\0');
    char* out = text.data();
    std::memcpy(out, before_.data(), before_.size());
    std::memcpy(out + before_.size(), digits, length);
    std::memcpy(out + before_.size() + length, after_.data(), after_.size());
    return text;
}

// Looks up and splits the format for this one marker; a loop over many cells should prepare a
// TBClusterTitleFormat and pass that.
TBClusterAnnotation::TBClusterAnnotation(plat::LocationCoordinate coordinate, std::int64_t count)
    : TBClusterAnnotation(coordinate, count, titleFormat()) {}

TBClusterAnnotation::TBClusterAnnotation(plat::LocationCoordinate coordinate, std::int64_t count,
                                         const std::string& format)
    : TBClusterAnnotation(coordinate, count, TBClusterTitleFormat(format)) {}

TBClusterAnnotation::TBClusterAnnotation(plat::LocationCoordinate coordinate, std::int64_t count,
                                         const TBClusterTitleFormat& format)
    : coordinate_(coordinate), count_(count), title_(format.title(count)) {}

// title_ stays empty because title() and subtitle() read the entry for as long as it is held.
TBClusterAnnotation::TBClusterAnnotation(plat::LocationCoordinate coordinate,
                                         std::shared_ptr<const VLMWiFiInfo> entry)
    : coordinate_(coordinate), count_(1), entry_(std::move(entry)) {}

std::optional<std::string> TBClusterAnnotation::title() const {
    if (entry_) return entry_->name;
    return title_;
}

std::optional<std::string> TBClusterAnnotation::subtitle() const {
    if (entry_) return entry_->address;
    if (subtitle_) return *subtitle_;
    return std::nullopt;
}

// Texts set by hand replace those of the entry.
void TBClusterAnnotation::setTitle(std::optional<std::string> title) {
    // The subtitle has to be copied before the entry is released, or changing the title would lose
    // the address as well.
    if (entry_) subtitle_ = std::make_unique<const std::string>(entry_->address);
    entry_.reset();
    title_ = std::move(title);
}

void TBClusterAnnotation::setSubtitle(std::optional<std::string> subtitle) {
    // The counterpart of setTitle: the name is saved as the marker's own title before the entry
    // goes.
    if (entry_) title_ = entry_->name;
    entry_.reset();
    subtitle_ = subtitle ? std::make_unique<const std::string>(std::move(*subtitle)) : nullptr;
}

std::string TBClusterAnnotation::titleFormat() {
    return plat::localized("number_of_hot");
}

std::int64_t TBClusterAnnotation::roundedLatitude() const {
    return roundedFiveDecimals(coordinate_.latitude);
}

std::int64_t TBClusterAnnotation::roundedLongitude() const {
    return roundedFiveDecimals(coordinate_.longitude);
}

std::size_t TBClusterAnnotation::hash() const {
    return MarkerKeyHash()(keyOf(*this));
}

bool TBClusterAnnotation::isEqual(const TBClusterAnnotation& other) const {
    return keyOf(*this) == keyOf(other);
}

// Compares by rounded position through two hash sets, so the cost grows with the sum of the two
// sizes, not their product. The lists must not contain null pointers. For positions A and B
// before, B and C after, it gives B as kept, A as removed and C as added.
TBClusterDiff diffClusterAnnotations(const TBClusterAnnotationList& before,
                                     const TBClusterAnnotationList& after) {
    TBClusterDiff diff;
    std::unordered_set<MarkerKey, MarkerKeyHash> afterKeys, beforeKeys;
    for (const auto& a : after) afterKeys.insert(keyOf(*a));
    for (const auto& b : before) {
        // `kept` receives the earlier object, so the marker goes on showing its old count and
        // title even when its equal in `after` has others.
        beforeKeys.insert(keyOf(*b));
        (afterKeys.count(keyOf(*b)) ? diff.kept : diff.removed).push_back(b);
    }
    // Needs the complete set of earlier keys, hence a second pass. Markers of `after` that share a
    // new position are each added.
    for (const auto& a : after)
        if (!beforeKeys.count(keyOf(*a))) diff.added.push_back(a);
    return diff;
}
