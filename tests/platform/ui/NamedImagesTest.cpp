/*
 * Exercises the lookup of images by name, from the catalogue through drawing to the copies kept in
 * memory and on disk. Some tests use the application's own catalogue, others write a small one
 * into the fixture's home folder and point VELMORA_RESOURCES at it. Glyph icons and SVG pictures
 * are then asked for by name, and sizes, pixels, shared pointers, log lines and the PNG files in
 * the caches folder show what was made, reused or refused. A fresh NamedImages has nothing in
 * memory, so what it gets without drawing must come from disk.
 */
#include "platform/graphics/NamedImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"
#include "tests/platform/ui/UiFixture.h"

namespace vtest {
namespace {

namespace fs = std::filesystem;
using plat::Image;
using plat::NamedImages;

// True when some pixel is not fully transparent: the glyph or picture drew something.
bool hasInk(const Image& image) {
    for (auto pixel : image.pixels())
        if (pixel >> 24) return true;
    return false;
}

// The search resumes one character after each find, so overlapping matches count too: "aa" occurs
// twice in "aaa". The log tests use it to tell one message from a repeated one.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Each channel, alpha included, may differ by just under 0.02, which absorbs the rounding of a
// colour that went through a PNG.
bool near(const plat::Color& a, const plat::Color& b) {
    return std::abs(a.red - b.red) < 0.02 && std::abs(a.green - b.green) < 0.02 &&
           std::abs(a.blue - b.blue) < 0.02 && std::abs(a.alpha - b.alpha) < 0.02;
}

// The middle of a box lies well away from its rounded edges, so its colour is the plain fill.
plat::Color centre(const Image& image) {
    return image.pixelAt(image.pixelWidth() / 2, image.pixelHeight() / 2);
}

const plat::Color kPictureRed = plat::Color::hex(0xDC5461);

// A rounded box, so that its edges are drawn part transparent.
std::string roundedBoxSvg(int width, int height) {
    // The rectangle starts at 0.5 and is one unit smaller than the picture, leaving half a unit
    // clear on each side: for a width of 10 it runs from 0.5 to 9.5.
    return fmt::format(
        "<svg xmlns='http://www.w3.org/2000/svg' width='{}' height='{}'>"
        "<rect x='0.5' y='0.5' width='{}' height='{}' rx='3' fill='#DC5461'/></svg>",
        width, height, width - 1, height - 1);
}

// The PNGs kept for drawn pictures.
std::vector<fs::path> keptPictures() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(plat::Paths::cachesDir() / "Pictures", ec))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class NamedImagesTest : public UiFixture {
protected:
    void TearDown() override {
        // The variable belongs to the whole process; left set, it would lead the next test to this
        // test's folder.
        unsetenv("VELMORA_RESOURCES");
        UiFixture::TearDown();
    }
    // A resources folder of the test's own with this catalogue (the real glyph list).
    void useCatalogue(const std::string& entries) {
        const fs::path dir = home() / "resources";
        fs::create_directories(dir / "images");
        ASSERT_TRUE(plat::writeFileAtomically(dir / "images" / "icons.json",
                                              R"({"font": {"family": "Material Design Icons",
                "codepoints": "/usr/share/fonts-materialdesignicons-webfont/scss/_variables.scss"},)" +
                                                  entries + "}"));
        setenv("VELMORA_RESOURCES", dir.c_str(), 1);
    }
};

// Every name of the application's catalogue, icon or picture, gives a real image that draws.
TEST_F(NamedImagesTest, EveryCatalogueNameMakesAnImageThatDraws) {
    const auto names = NamedImages::shared().names();
    // A catalogue that failed to load would give no names, and the loop below would then pass
    // without checking anything.
    ASSERT_GT(names.size(), 100u);
    // Failing names are collected and compared with an empty list, so one run prints them all.
    std::vector<std::string> failed;
    for (const auto& name : names) {
        auto image = Image::named(name);
        if (!image || image->isPlaceholder() || image->pixelWidth() == 0 || !hasInk(*image) ||
            image->name() != name)
            failed.push_back(name);
    }
    EXPECT_EQ(failed, std::vector<std::string>{});
    EXPECT_EQ(occurrences(allLogText(), "image catalogue"), 0u) << allLogText();
}

// The application's pictures ship drawn at both densities it uses, so that no launch draws one: in a
// fresh home every picture is made without a drawing kept. A picture changed without running
// scripts/draw-pictures.sh is drawn here, and named.
TEST_F(NamedImagesTest, EveryPictureShipsDrawnAtTheApplicationsDensities) {
    // Asks for every name at both densities; a picture that had to be drawn would leave a PNG in
    // the caches folder.
    for (const double scale : {2.0, 3.0}) {
        NamedImages::shared().setScale(scale);
        for (const auto& name : NamedImages::shared().names()) EXPECT_TRUE(NamedImages::shared().image(name));
    }
    std::vector<std::string> drawnHere;
    std::error_code error;
    // If nothing was drawn the folder may not exist; the error code turns that into an empty list,
    // which is the result wanted.
    for (const auto& entry : fs::directory_iterator(plat::Paths::cachesDir() / "Pictures", error))
        drawnHere.push_back(entry.path().filename().string());
    EXPECT_EQ(drawnHere, std::vector<std::string>{}) << "run scripts/draw-pictures.sh";
}

TEST_F(NamedImagesTest, NamesAreLookedUpWithoutExtensionOrScaleSuffix) {
    struct Case {
        std::string asked;
        plat::Size size;
    } cases[] = {
        {"btn_red_normal.png", {24, 24}},         {"btn_red_normal@2x", {24, 24}},
        {"icon_default_user_head.jpg", {80, 80}}, {"icon_home_normal", {24, 24}},
        {"icon_home_normal.png", {24, 24}},
    };
    // The image found is the catalogue's, but it carries the name as it was asked, extension and
    // suffix included. The sizes are in points, at a scale of 2 whether or not the name says @2x.
    for (const auto& c : cases) {
        auto image = Image::named(c.asked);
        ASSERT_TRUE(image) << c.asked;
        EXPECT_FALSE(image->isPlaceholder()) << c.asked;
        EXPECT_EQ(image->name(), c.asked);
        EXPECT_EQ(image->size(), c.size) << c.asked;
        EXPECT_EQ(image->scale(), 2) << c.asked;
    }
}

TEST_F(NamedImagesTest, ImagesAreMadeAtTheScaleSetForTheWindow) {
    // The scale changes the pixels and not the size in points: a picture of 60 by 30 points is 180
    // pixels wide at scale 3 and still reports 60 by 30.
    NamedImages::shared().setScale(3);
    auto icon = Image::named("icon_nav_back");
    auto picture = Image::named("bg_portal_button");
    EXPECT_EQ(icon->scale(), 3);
    EXPECT_EQ(icon->pixelWidth(), 28 * 3);
    EXPECT_EQ(picture->pixelWidth(), 60 * 3);
    EXPECT_EQ(picture->size(), (plat::Size{60, 30}));
}

TEST_F(NamedImagesTest, BadEntriesDrawAsPlaceholdersAndAreLogged) {
    fs::create_directories(home() / "resources" / "images");
    // The file named by "outside" really exists and is well formed, so its refusal comes from
    // where it lies and not from a failure to read it.
    ASSERT_TRUE(plat::writeFileAtomically(home() / "secret.svg",
                                          "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>"));
    // Two sound entries stand among the bad ones, to show that a bad entry spoils only itself. The
    // bad ones cover an unknown glyph, a missing or malformed colour, an excessive size, a value
    // of the wrong type, paths that leave the images folder, and files that are absent or cut
    // short.
    useCatalogue(R"("icons": {
        "good": {"glyph": "home", "size": 20, "color": "#DC5461"},
        "tile": {"glyph": "wechat", "size": [50, 40], "color": "#FFFFFF", "background": "#44B549", "shape": "circle"},
        "unknown_glyph": {"glyph": "no-such-glyph", "size": 20, "color": "#000000"},
        "no_colour": {"glyph": "home", "size": 20},
        "bad_colour": {"glyph": "home", "size": 20, "color": "red"},
        "huge": {"glyph": "home", "size": 100000, "color": "#000000"},
        "not_an_object": 7
      },
      "pictures": {
        "outside": "../../secret.svg",
        "absolute": "/etc/hostname",
        "missing": "pictures/missing.svg",
        "broken": "broken.svg"
      })");
    // An SVG that breaks off inside its first tag: the file is there, but cannot be drawn.
    ASSERT_TRUE(plat::writeFileAtomically(home() / "resources" / "images" / "broken.svg", "<svg"));

    EXPECT_FALSE(Image::named("good")->isPlaceholder());
    auto tile = Image::named("tile");
    EXPECT_FALSE(tile->isPlaceholder());
    EXPECT_EQ(tile->size(), (plat::Size{50, 40}));
    for (const char* name : {"unknown_glyph", "no_colour", "bad_colour", "huge", "not_an_object", "outside",
                             "absolute", "missing", "broken"}) {
        // A bad entry still gives an image, never null, so callers can use the result without a
        // check of their own.
        auto image = Image::named(name);
        ASSERT_TRUE(image) << name;
        EXPECT_TRUE(image->isPlaceholder()) << name;
    }
    const std::string log = allLogText();
    EXPECT_EQ(occurrences(log, "no glyph no-such-glyph"), 1u);
    EXPECT_EQ(occurrences(log, "the picture outside names no file inside the images folder"), 1u);
    EXPECT_EQ(occurrences(log, "the picture absolute names no file inside the images folder"), 1u);
}

// An image is made once while anybody holds it; one nobody holds stays only while the recent ones
// fit their budget, and a picture above the size worth keeping goes at once without pushing any out.
TEST_F(NamedImagesTest, ImagesAreSharedWhileHeldAndLetGoBeyondTheBudget) {
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
        "<rect width='8' height='8' fill='#DC5461'/></svg>";
    ASSERT_TRUE(plat::writeFileAtomically(home() / "resources" / "images" / "square.svg", svg));
    // Square pictures of `within` points are at most the size kept, `beyond` just above it; enough of
    // the first to overflow the budget.
    const double scale = NamedImages::shared().scale();
    // An image takes 4 bytes a pixel, so the root of a quarter of the limit is the longest side in
    // pixels, and dividing by the scale gives points, rounded down. Were the limit 4,000,000
    // bytes, the side would be 1000 pixels, or 500 points at scale 2, and 501 points would be just
    // too large.
    const int within = static_cast<int>(std::sqrt(NamedImages::kKeptImageBytes / 4.0) / scale);
    const int beyond = within + 1;
    const auto pixelBytes = [&](int points) {
        // The side is rounded up to whole pixels, as the images are expected to be; the check on
        // p0 below confirms the figure.
        const auto side = static_cast<std::size_t>(std::ceil(points * scale));
        return side * side * 4;
    };
    // The division gives how many such pictures fit into the budget whole; one more is sure to
    // overflow it.
    const std::size_t count = NamedImages::kKeptBytes / pixelBytes(within) + 1;
    auto square = [](int points) {
        return R"({"file": "square.svg", "size": )" + std::to_string(points) + "}";
    };
    std::string pictures = R"("held": )" + square(600) + R"(, "beyond": )" + square(beyond);
    // Every entry draws the same file but has its own name, so each is an image of its own that
    // counts towards the budget.
    for (std::size_t i = 0; i < count; ++i) pictures += ", \"p" + std::to_string(i) + "\": " + square(within);
    useCatalogue(R"("icons": {"small": {"glyph": "home", "size": 20, "color": "#DC5461"}}, "pictures": {)" +
                 pictures + "}");

    auto held = Image::named("held");
    ASSERT_FALSE(held->isPlaceholder());
    // Compares pointers: the second request must return the same object, not an equal one.
    EXPECT_EQ(Image::named("held"), held);

    // A weak pointer does not keep the image alive. The pointer returned is gone at the end of the
    // statement, so from then on only the store's own hold can keep the image from expiring.
    std::weak_ptr<const Image> small = Image::named("small");
    std::weak_ptr<const Image> first = Image::named("p0");
    // The strong pointer taken here ends with the block; if it lived on, the image could not
    // expire later in the test.
    if (auto made = first.lock()) {
        ASSERT_EQ(std::size_t(made->pixelWidth()) * made->pixelHeight() * 4, pixelBytes(within));
    }
    EXPECT_FALSE(small.expired()) << "an icon nobody holds is kept for the next ask";
    EXPECT_FALSE(first.expired()) << "so is a picture of the size kept";

    std::weak_ptr<const Image> large = Image::named("beyond");
    ASSERT_GT(pixelBytes(beyond), NamedImages::kKeptImageBytes);
    EXPECT_TRUE(large.expired()) << "a picture above the size kept goes once nobody holds it";
    EXPECT_FALSE(small.expired()) << "and pushes nothing out";
    EXPECT_FALSE(first.expired());

    std::weak_ptr<const Image> last;
    // Starts at 1 because p0 has been asked for already. The icon was asked for before p0, so it
    // is the older of the two, and both must make room.
    for (std::size_t i = 1; i < count; ++i) last = Image::named("p" + std::to_string(i));
    EXPECT_TRUE(first.expired()) << "the least recent beyond the budget is let go";
    EXPECT_TRUE(small.expired());
    EXPECT_FALSE(last.expired());
    EXPECT_EQ(Image::named("held"), held) << "still held, so still the same image";
    EXPECT_FALSE(Image::named("p0")->isPlaceholder()) << "made again when asked again";
    EXPECT_FALSE(Image::named("beyond")->isPlaceholder());
}

// Each new NamedImages below stands for a later run of the program: it shares only the disk.
TEST_F(NamedImagesTest, ThreadsAskingAtOnceShareOneImageOfEachName) {
    ASSERT_TRUE(plat::writeFileAtomically(home() / "resources" / "images" / "box.svg", roundedBoxSvg(10, 8)));
    useCatalogue(R"("icons": {"home": {"glyph": "home", "size": 20, "color": "#DC5461"}},
                    "pictures": {"box": "box.svg", "wide": {"file": "box.svg", "size": [30, 12]}})");
    const std::vector<std::string> names = {"home", "box", "wide"};
    // The catalogue in use must be the test's own, so it is written before this.
    NamedImages& images = NamedImages::shared();  // made on one thread first, as the application does
    // Each thread asks in its own order, so that some make an image while others wait for it.
    std::vector<std::vector<plat::ImagePtr>> got(6, std::vector<plat::ImagePtr>(names.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < names.size(); ++i) {
                // The starting name shifts with the thread: thread 0 asks for home, box, wide,
                // thread 1 for box, wide, home, and thread 2 for wide, home, box.
                const std::size_t n = (i + t) % names.size();
                got[t][n] = images.image(names[n]);
            }
        });
    for (auto& thread : threads) thread.join();
    for (std::size_t n = 0; n < names.size(); ++n) {
        ASSERT_TRUE(got[0][n]) << names[n];
        EXPECT_EQ(got[0][n]->name(), names[n]);
        // Compares pointers, so two threads that each made their own image would fail even with
        // equal pixels.
        for (std::size_t t = 1; t < got.size(); ++t) EXPECT_EQ(got[t][n], got[0][n]) << names[n];
    }
    std::size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(plat::Paths::cachesDir() / "Pictures"))
        kept += entry.path().extension() == ".png";
    // box and wide come from one SVG but differ in size, so each has its own PNG. The glyph icon
    // leaves none.
    EXPECT_EQ(kept, 2u) << "each picture drawn once";
}

TEST_F(NamedImagesTest, APictureIsDrawnOnceThenReadFromTheKeptPng) {
    ASSERT_TRUE(plat::writeFileAtomically(home() / "resources" / "images" / "box.svg", roundedBoxSvg(10, 8)));
    useCatalogue(R"("pictures": {"sized": {"file": "box.svg", "size": [12, 6]}, "natural": "box.svg"})");

    auto sized = NamedImages::shared().image("sized");
    auto natural = NamedImages::shared().image("natural");
    ASSERT_TRUE(sized && natural);
    // At scale 2 the sized picture is 12 * 2 = 24 pixels wide and the natural one 10 * 2 = 20. The
    // different widths let the loop below tell which file belongs to which picture.
    ASSERT_EQ(sized->pixelWidth(), 24);
    ASSERT_EQ(natural->pixelWidth(), 20);
    const auto kept = keptPictures();
    ASSERT_EQ(kept.size(), 2u);
    fs::path sizedFile;
    for (const auto& file : kept) {
        auto png = Image::fromFile(file);
        ASSERT_TRUE(png) << file;
        const auto& drawn = png->pixelWidth() == 24 ? sized : natural;
        EXPECT_EQ(png->pixelWidth(), drawn->pixelWidth());
        EXPECT_EQ(png->pixelHeight(), drawn->pixelHeight());
        if (drawn == sized) sizedFile = file;
    }
    ASSERT_FALSE(sizedFile.empty());

    // Read back as drawn: pixel size, scale and pixels, the part transparent edges within rounding.
    for (const auto& drawn : {sized, natural}) {
        // A new object holds nothing in memory, so this request has to go to the kept file.
        NamedImages later;
        auto read = later.image(drawn->name());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->pixelWidth(), drawn->pixelWidth());
        EXPECT_EQ(read->pixelHeight(), drawn->pixelHeight());
        EXPECT_EQ(read->scale(), drawn->scale());
        EXPECT_EQ(read->name(), drawn->name());
        for (int y = 0; y < drawn->pixelHeight(); ++y)
            for (int x = 0; x < drawn->pixelWidth(); ++x)
                ASSERT_TRUE(near(read->pixelAt(x, y), drawn->pixelAt(x, y))) << x << "," << y;
    }
    // The same files as before: reading them back has added none.
    EXPECT_EQ(keptPictures(), kept);

    // What the kept file holds is what a later run shows: it is not drawn again.
    const std::string blue = Image::withColor(plat::Color::blueColor(), {12, 6}, 2)->pngData();
    ASSERT_TRUE(plat::writeFileAtomically(sizedFile, blue));
    {
        NamedImages later;
        EXPECT_TRUE(near(centre(*later.image("sized")), plat::Color::blueColor()));
    }

    // A kept file that cannot be the picture is drawn again and replaced.
    const std::string good = sized->pngData();
    const struct {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"not a PNG", "this is no picture"},
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"another size", Image::withColor(plat::Color::blueColor(), {5, 5}, 2)->pngData()},
    };
    for (const auto& c : bad) {
        ASSERT_TRUE(plat::writeFileAtomically(sizedFile, c.bytes)) << c.what;
        NamedImages later;
        auto read = later.image("sized");
        ASSERT_TRUE(read) << c.what;
        EXPECT_FALSE(read->isPlaceholder()) << c.what;
        EXPECT_EQ(read->pixelWidth(), 24) << c.what;
        EXPECT_EQ(read->pixelHeight(), 12) << c.what;
        EXPECT_TRUE(near(centre(*read), kPictureRed)) << c.what;
        // Reads the file itself, to show that the new drawing was also written over the bad one
        // and not just returned.
        auto replaced = Image::fromFile(sizedFile);
        ASSERT_TRUE(replaced) << c.what;
        EXPECT_EQ(replaced->pixelWidth(), 24) << c.what;
        EXPECT_TRUE(near(centre(*replaced), kPictureRed)) << c.what;
    }
    // Each replacement went to the same path, so the list of files has not grown.
    EXPECT_EQ(keptPictures(), kept);
}

TEST_F(NamedImagesTest, AChangedPictureOrScaleIsDrawnAgainBesideTheOldOne) {
    const fs::path svg = home() / "resources" / "images" / "box.svg";
    ASSERT_TRUE(plat::writeFileAtomically(svg, roundedBoxSvg(10, 8)));
    useCatalogue(R"("pictures": {"box": "box.svg"})");
    // Drawing the first version leaves one kept file, the starting point for the counts in the
    // table below.
    ASSERT_EQ(NamedImages::shared().image("box")->size(), (plat::Size{10, 8}));
    ASSERT_EQ(keptPictures().size(), 1u);

    ASSERT_TRUE(plat::writeFileAtomically(svg, roundedBoxSvg(14, 6)));
    // The rows must run in this order, as the number of kept files builds up from one to the next.
    // The picture is now 14 by 6 points, so 28 by 12 pixels at scale 2 and 42 by 18 at scale 3;
    // the last two rows add no file.
    const struct {
        double scale;
        int pixelWidth, pixelHeight;
        std::size_t keptFiles;
    } cases[] = {
        {2, 28, 12, 2},  // drawn again for the changed file
        {3, 42, 18, 3},  // and for another scale
        {2, 28, 12, 3},  // read back from each
        {3, 42, 18, 3},
    };
    for (const auto& c : cases) {
        NamedImages later;
        later.setScale(c.scale);
        auto image = later.image("box");
        ASSERT_TRUE(image) << c.scale;
        EXPECT_EQ(image->size(), (plat::Size{14, 6})) << c.scale;
        EXPECT_EQ(image->scale(), c.scale);
        EXPECT_EQ(image->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(image->pixelHeight(), c.pixelHeight);
        EXPECT_TRUE(near(centre(*image), kPictureRed)) << c.scale;
        EXPECT_EQ(keptPictures().size(), c.keptFiles) << c.scale;
    }
}

// The glyph list as the font's package writes it, and the ways a line can differ from that.
TEST(GlyphListTest, ReadsEachWellFormedEntryAndNothingElse) {
    // Entries that count have a lower-case name in quotes, a colon and four to six hex digits in
    // either case; spaces, a missing comma or a second entry on the line do no harm. Three digits,
    // seven digits, a capital in the name, a missing colon or a letter beyond F rule an entry out.
    const std::string list = R"($font-name: "Kessmont Glyphs";
$icons: (
    "plain-entry": F2DC,
    "packed":F00A
    "lower-hex": f2dc,
    "spread"   :   E0001 ,
    "two-a": F001, "two-b": 10FFFD,
    "short-hex": F2D,
    "Upper-Case": F2DC,
    "too-long": F2DC123,
    "no-colon" F2DC,
    "not-hex": G2DC,
    "last": F5C4
);)";
    const auto glyphs = NamedImages::glyphCodepoints(list);
    const std::map<std::string, char32_t> expected = {
        {"plain-entry", 0xF2DC}, {"packed", 0xF00A},  {"lower-hex", 0xF2DC}, {"spread", 0xE0001},
        {"two-a", 0xF001},       {"two-b", 0x10FFFD}, {"last", 0xF5C4},
    };
    // Comparing whole maps also proves that none of the malformed lines slipped in, not even with
    // a shortened value such as F2DC from F2DC123.
    EXPECT_EQ(glyphs, expected);
    EXPECT_TRUE(NamedImages::glyphCodepoints("").empty());
    // Input that stops inside a name or a number must end the scan without an entry.
    EXPECT_TRUE(NamedImages::glyphCodepoints("\"unfinished").empty());
    EXPECT_TRUE(NamedImages::glyphCodepoints("\"cut\": F2").empty());
}

TEST_F(NamedImagesTest, AMissingNameIsLoggedOnceAndDrawnAsTheLabelledPlaceholder) {
    auto first = Image::named("icon_nobody_named");
    auto second = Image::named("icon_nobody_named");
    EXPECT_TRUE(first->isPlaceholder());
    EXPECT_TRUE(second->isPlaceholder());
    // Both requests give a placeholder, but the log names the missing image only once.
    EXPECT_EQ(occurrences(allLogText(), "no image named \"icon_nobody_named\""), 1u);
}

TEST_F(NamedImagesTest, AnUnreadableCatalogueLeavesOnlyPlaceholders) {
    const fs::path dir = home() / "resources";
    fs::create_directories(dir / "images");
    // The JSON breaks off inside an array, so the whole catalogue is refused, and even a name the
    // application's own catalogue has becomes a placeholder.
    ASSERT_TRUE(plat::writeFileAtomically(dir / "images" / "icons.json", "{\"icons\": [1, 2"));
    setenv("VELMORA_RESOURCES", dir.c_str(), 1);
    EXPECT_TRUE(Image::named("icon_home_normal")->isPlaceholder());
    EXPECT_TRUE(NamedImages::shared().names().empty());
    EXPECT_EQ(occurrences(allLogText(), "is not a JSON object"), 1u);
}

TEST_F(NamedImagesTest, RendersReportThePlaceholdersTheyDrew) {
    // The record of drawn placeholders is shared by the whole process, so it is emptied first to
    // shut out what earlier tests drew, and again at the end.
    Image::forgetPlaceholdersDrawn();
    auto view = std::make_shared<plat::View>(plat::Rect{0, 0, 100, 50});
    auto known = std::make_shared<plat::ImageView>(Image::named("icon_home_normal"));
    known->setFrame({0, 0, 24, 24});
    view->addSubview(known);
    plat::renderView(*view);
    EXPECT_TRUE(Image::placeholdersDrawn().empty());

    auto unknown = std::make_shared<plat::ImageView>(Image::named("icon_nobody_named"));
    unknown->setFrame({30, 0, 24, 24});
    view->addSubview(unknown);
    plat::renderView(*view);
    // Rendered twice on purpose: the name must still be listed once.
    plat::renderView(*view);
    EXPECT_EQ(Image::placeholdersDrawn(), std::vector<std::string>{"icon_nobody_named"});
    Image::forgetPlaceholdersDrawn();
    EXPECT_TRUE(Image::placeholdersDrawn().empty());
}

}  // namespace
}  // namespace vtest
