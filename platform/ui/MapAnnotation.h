#pragma once

#include <optional>
#include <string>

#include "platform/system/Location.h"

namespace plat {

// What the map view shows a marker for: a position and the texts of its callout. Plain data that any
// thread may make; the map reads it on the main thread.
class MapAnnotation {
public:
    virtual ~MapAnnotation() = default;
    virtual LocationCoordinate coordinate() const = 0;
    virtual std::optional<std::string> title() const { return std::nullopt; }
    virtual std::optional<std::string> subtitle() const { return std::nullopt; }
};

// A marker with a settable position and texts.
class PointAnnotation : public MapAnnotation {
public:
    PointAnnotation() = default;
    explicit PointAnnotation(LocationCoordinate coordinate, std::optional<std::string> title = std::nullopt)
        : coordinate_(coordinate), title_(std::move(title)) {}
    LocationCoordinate coordinate() const override { return coordinate_; }
    void setCoordinate(LocationCoordinate coordinate) { coordinate_ = coordinate; }
    std::optional<std::string> title() const override { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    std::optional<std::string> subtitle() const override { return subtitle_; }
    void setSubtitle(std::optional<std::string> subtitle) { subtitle_ = std::move(subtitle); }

private:
    LocationCoordinate coordinate_;
    std::optional<std::string> title_, subtitle_;
};

}  // namespace plat
