#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Json.h"
#include "platform/graphics/Geometry.h"

namespace plat {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

// The images the application asks for by name, made from one catalogue, images/icons.json in the
// resources folder: icons are glyphs of an icon font (glyph name, size, colour, optionally on a
// coloured tile or turned), pictures are SVG files beside the catalogue, drawn with librsvg once per
// version of the file and scale and kept as PNGs in the caches folder (librsvg is opened only when a
// picture must be drawn), or PNG files read as they are. A name is looked up without its extension
// and without an @2x/@3x suffix. Safe from any thread.
class NamedImages {
public:
    static NamedImages& shared();
    NamedImages() = default;  // use shared()

    // The catalogue's image for `name` (its name() is `name`); null when the catalogue does not list
    // it or it cannot be made.
    ImagePtr image(const std::string& name);
    // Every name the catalogue lists, icons and pictures.
    std::vector<std::string> names();
    // Pixels per point of the images made from now on (the screen's scale by default).
    void setScale(double scale);
    double scale() const;
    // True the first time a name is reported missing, so that it is logged once.
    bool firstTimeMissing(const std::string& name);
    // A name as the catalogue keys it: "btn_red_normal.png" and "btn_red_normal@2x" give "btn_red_normal".
    static std::string catalogueKey(const std::string& name);
    // The icon font's glyph list, `"name": F123,` entries of a Sass map: code point by glyph name.
    static std::map<std::string, char32_t> glyphCodepoints(std::string_view text);

    // Pixel bytes of the images kept after nobody holds them any more, most recently asked first.
    static constexpr std::size_t kKeptBytes = 2u << 20;
    // Pixel bytes above which an image is not kept once nobody holds it: pictures that large (launch
    // screens, backgrounds) are asked for again too seldom to be worth pushing the icons out.
    static constexpr std::size_t kKeptImageBytes = 256u << 10;

private:
    void loadLocked();
    // Made without the lock, from the catalogue, which never changes once loaded, and what was read
    // under it (the glyph's code point, the scale).
    std::shared_ptr<Image> makeIcon(const std::string& name, const Json& entry,
                                    std::optional<char32_t> codepoint, double scale) const;
    // A picture drawn now sets `keepAt` to where its PNG is to be kept.
    std::shared_ptr<Image> makePicture(const std::string& name, const Json& entry, double scale,
                                       std::filesystem::path& keepAt) const;
    std::shared_ptr<Image> drawPicture(const std::filesystem::path& svg, std::optional<Size> size,
                                       double scale, std::filesystem::path& keepAt) const;
    std::optional<char32_t> codepointLocked(const std::string& glyph);

    mutable std::mutex mutex_;
    bool loaded_ = false;
    double scale_ = 0;  // 0: the screen's
    std::filesystem::path dir_;
    std::filesystem::path keptPicturesDir_;
    Json icons_ = Json::object();
    Json pictures_ = Json::object();
    std::string fontFamily_;
    std::filesystem::path codepointsFile_;
    std::optional<std::map<std::string, char32_t>> codepoints_;
    void keepLocked(const ImagePtr& image);

    // An image is made once while anybody holds it; the recent ones stay within kKeptBytes.
    std::map<std::string, std::weak_ptr<const Image>> made_;
    std::deque<ImagePtr> kept_;
    std::size_t keptBytes_ = 0;
    std::size_t sweepAt_ = 128;
    std::set<std::string> unmakeable_;
    // Names being made now, by any thread: a second thread asking for one waits for it.
    std::set<std::string> making_;
    std::condition_variable madeOne_;
    unsigned generation_ = 0;  // a new scale: images made at the old one are not kept
    std::set<std::string> missing_;
};

}  // namespace plat
