#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/resources/VLMWiFiInfo.h"
#include "platform/ui/MapAnnotation.h"

// A cluster title's format taken apart once at its count: the text before and after it ("%ld",
// "%lld", "%zd" or "%d"). A format without one is the title whatever the count.
class TBClusterTitleFormat {
public:
    explicit TBClusterTitleFormat(const std::string& format);
    std::string title(std::int64_t count) const;

private:
    std::string before_, after_;
    bool takesCount_ = false;
};

// The marker of one grid cell: one hotspot (its name and address) or several (their count at their
// mean position). Made by a clustering pass on any thread, immutable once handed to the map.
class TBClusterAnnotation : public plat::MapAnnotation {
public:
    TBClusterAnnotation(plat::LocationCoordinate coordinate, std::int64_t count);
    // With the title's format read already (once per clustering pass).
    TBClusterAnnotation(plat::LocationCoordinate coordinate, std::int64_t count,
                        const std::string& titleFormat);
    TBClusterAnnotation(plat::LocationCoordinate coordinate, std::int64_t count,
                        const TBClusterTitleFormat& titleFormat);
    // The localisation table's "number_of_hot".
    static std::string titleFormat();
    // The marker of a cell with one hotspot: its place, and its name and address as title and subtitle.
    // Holds the entry (and so its list) rather than copies of its texts.
    TBClusterAnnotation(plat::LocationCoordinate coordinate, std::shared_ptr<const VLMWiFiInfo> entry);

    // Equal markers stay on the map: the same position to five decimals, whatever their counts.
    std::size_t hash() const;
    bool isEqual(const TBClusterAnnotation& other) const;

    plat::LocationCoordinate coordinate() const override { return coordinate_; }
    std::optional<std::string> title() const override;
    std::optional<std::string> subtitle() const override;
    void setTitle(std::optional<std::string> title);
    void setSubtitle(std::optional<std::string> subtitle);
    std::int64_t count() const { return count_; }

    // Position in units of 1e-5 degrees, as "%.5F" rounds it.
    std::int64_t roundedLatitude() const;
    std::int64_t roundedLongitude() const;

private:
    plat::LocationCoordinate coordinate_;
    std::int64_t count_;
    std::optional<std::string> title_;
    // A subtitle set by hand, rare: kept apart so that a pass's markers stay small to allocate.
    std::unique_ptr<const std::string> subtitle_;
    std::shared_ptr<const VLMWiFiInfo> entry_;
};

using TBClusterAnnotationList = std::vector<std::shared_ptr<TBClusterAnnotation>>;

// The change from one pass's markers to the next: `kept` are those of `before` that have an equal
// marker in `after` (they stay on the map), `added` those of `after` without one in `before`,
// `removed` those of `before` without one in `after`. Orders follow the inputs.
struct TBClusterDiff {
    TBClusterAnnotationList kept, added, removed;
};
TBClusterDiff diffClusterAnnotations(const TBClusterAnnotationList& before,
                                     const TBClusterAnnotationList& after);
