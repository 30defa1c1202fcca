/*
 * Renders small view trees into bitmaps and checks single pixels or counts of differing pixels
 * against colours worked out by hand. Most tests build a tree, call renderView and read the result
 * through at() and differing(), which take points and assume a scale of 2. Layer tests first run
 * the loop, because a requested display happens there, before the tree is rendered. The shadow and
 * surface tests instead keep one Renderer over several frames, as what they check is the work it
 * avoids by reusing shadows and its bitmap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "platform/core/Files.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/CaseName.h"

namespace {

using namespace plat;
using namespace std::chrono_literals;
using RendererTest = vtest::UiFixture;

// Pixels (at scale 2) inside a rectangle given in points that differ from `color`.
int differing(const Image& image, const Rect& points, const Color& color, double tolerance = 0.1) {
    // Right and bottom edges are excluded, so {0, 0, 375, 38} covers pixels 0 to 749 across and 0
    // to 75 down. A pixel counts once when any of red, green or blue is off by more than the
    // tolerance; alpha is ignored.
    int count = 0;
    for (int y = int(points.minY() * 2); y < int(points.maxY() * 2); ++y)
        for (int x = int(points.minX() * 2); x < int(points.maxX() * 2); ++x) {
            Color c = image.pixelAt(x, y);
            if (std::fabs(c.red - color.red) > tolerance || std::fabs(c.green - color.green) > tolerance ||
                std::fabs(c.blue - color.blue) > tolerance)
                ++count;
        }
    return count;
}

// Point to pixel at scale 2, cut down to a whole pixel: {21, 140} reads pixel (42, 280).
Color at(const Image& image, Point p) {
    return image.pixelAt(int(p.x * 2), int(p.y * 2));
}

// Keeps the parts beside the root so that a test can ask for their frames or change their state
// after the tree is built.
struct Sample {
    std::shared_ptr<View> root;
    std::shared_ptr<Label> label;
    std::shared_ptr<View> card;
    std::shared_ptr<ImageView> picture;
    std::shared_ptr<Button> button;
};

Sample makeSample() {
    Sample s;
    s.root = std::make_shared<View>(Rect{0, 0, 375, 667});
    s.root->setBackgroundColor(Color::whiteColor());
    s.label = std::make_shared<Label>(Rect{20, 40, 335, 40});
    s.label->setText("欢迎使用城市免费无线网络");
    s.label->setFont(Font::systemFont(20));
    s.label->setTextColor(Color::rgb(51, 51, 51));
    s.card = std::make_shared<View>(Rect{20, 100, 150, 80});
    s.card->setBackgroundColor(Color::rgb(254, 209, 48));
    s.card->layer()->cornerRadius = 20;
    s.card->layer()->borderWidth = 3;
    s.card->layer()->borderColor = Color::rgb(220, 84, 97);
    s.card->setClipsToBounds(true);
    // The picture is 40 by 20 points, twice as wide as high, so fitting it into the square image
    // view must leave blank bands.
    GraphicsContext ctx({40, 20}, 2);
    ctx.setFillColor(Color::rgb(0, 149, 255));
    ctx.fillRect({0, 0, 40, 20});
    s.picture = std::make_shared<ImageView>(Rect{20, 200, 100, 100});
    s.picture->setImage(ctx.makeImage());
    s.picture->contentMode = ContentMode::ScaleAspectFit;
    s.button = Button::make();
    s.button->setFrame({20, 320, 200, 44});
    s.button->setTitle("登录", ControlStateNormal);
    s.button->setBackgroundImage(Image::withColor(Color::rgb(220, 84, 97)), ControlStateNormal);
    // Black for the highlighted state is far from the normal red, so one pixel of the background
    // tells which state was drawn.
    s.button->setBackgroundImage(Image::withColor(Color::blackColor()), ControlStateHighlighted);
    for (auto v : std::vector<std::shared_ptr<View>>{s.label, s.card, s.picture, s.button})
        s.root->addSubview(v);
    return s;
}

TEST_F(RendererTest, SampleTreeRendersAtScaleTwoWithItsParts) {
    auto s = makeSample();
    auto path = home() / "shots" / "sample.png";
    ASSERT_TRUE(writeSnapshotPNG(*s.root, path));
    auto image = Image::fromFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 750);
    EXPECT_EQ(image->pixelHeight(), 1334);
    EXPECT_GT(differing(*image, {0, 0, 375, 667}, Color::whiteColor()), 1000);

    // The Chinese text lands in the label's frame, in dark ink.
    EXPECT_GT(differing(*image, s.label->frame(), Color::whiteColor()), 200);
    // The label starts at y 40; stopping at 38 leaves two points of slack for glyph edges that
    // reach slightly out of it.
    EXPECT_EQ(differing(*image, {0, 0, 375, 38}, Color::whiteColor()), 0);

    // The card: its colour inside, the red border at the edge, the rounded corner left blank.
    Color inside = at(*image, {95, 140});
    EXPECT_NEAR(inside.green, 209 / 255.0, 0.02);
    // One point in from the card's left edge, inside the 3-point border and at mid-height, far
    // from the rounded corners.
    EXPECT_NEAR(at(*image, {21, 140}).red, 220 / 255.0, 0.02);
    EXPECT_NEAR(at(*image, {21, 140}).green, 84 / 255.0, 0.02);
    // The corner's arc has its centre at (40, 120) and radius 20. Even the inmost corner of this
    // square, (23, 103), lies about 24 points from it, so no card colour may show.
    EXPECT_EQ(differing(*image, {20, 100, 3, 3}, Color::whiteColor()), 0);

    // The picture is fitted: blue in the middle band, white above and below it.
    EXPECT_NEAR(at(*image, {70, 250}).blue, 1.0, 0.02);
    // Fitted to 100 points of width the picture is 50 high and covers y 225 to 275, so the top 20
    // points stay white.
    EXPECT_EQ(differing(*image, {20, 200, 100, 20}, Color::whiteColor()), 0);

    // The button shows its normal background and its title.
    EXPECT_NEAR(at(*image, {25, 325}).red, 220 / 255.0, 0.02);
    // An area around the middle of the button, where the centred title must leave ink on the red.
    EXPECT_GT(differing(*image, {100, 330, 40, 24}, Color::rgb(220, 84, 97)), 20);
    s.button->setHighlighted(true);
    auto pressed = renderView(*s.root);
    EXPECT_LT(at(*pressed, {25, 325}).red, 0.05);
}

TEST_F(RendererTest, HiddenAlphaTransformScrollOffsetAndShadow) {
    auto root = std::make_shared<View>(Rect{0, 0, 200, 200});
    root->setBackgroundColor(Color::whiteColor());
    auto hidden = std::make_shared<View>(Rect{0, 0, 20, 20});
    hidden->setBackgroundColor(Color::redColor());
    hidden->setHidden(true);
    auto faint = std::make_shared<View>(Rect{30, 0, 20, 20});
    faint->setBackgroundColor(Color::blackColor());
    // Black at half opacity over white comes out as mid grey, hence the 0.5 expected below.
    faint->setAlpha(0.5);
    auto scaled = std::make_shared<View>(Rect{60, 0, 10, 10});
    scaled->setBackgroundColor(Color::blueColor());
    scaled->setTransform(AffineTransform::scale(2, 2));  // covers 55...75
    auto scroller = std::make_shared<View>(Rect{100, 0, 50, 50});
    scroller->setClipsToBounds(true);
    // A bounds origin of 40 moves children up by 40, as scrolling does.
    scroller->setBounds({0, 40, 50, 50});
    auto content = std::make_shared<View>(Rect{0, 60, 50, 10});  // shows at y 20...30
    content->setBackgroundColor(Color::greenColor());
    scroller->addSubview(content);
    auto raised = std::make_shared<View>(Rect{20, 120, 60, 40});
    raised->setBackgroundColor(Color::whiteColor());
    raised->layer()->shadowOpacity = 1;
    raised->layer()->shadowOffset = {0, 6};
    raised->layer()->shadowRadius = 3;
    for (auto v : {hidden, faint, scaled, scroller, raised}) root->addSubview(v);

    auto image = renderView(*root);
    EXPECT_EQ(differing(*image, {0, 0, 20, 20}, Color::whiteColor()), 0);
    EXPECT_NEAR(at(*image, {40, 10}).red, 0.5, 0.02);
    // (56, 1) lies outside the view's own frame, which starts at x 60, so blue here can come only
    // from the transform, applied about the centre at x 65.
    EXPECT_NEAR(at(*image, {56, 1}).blue, 1.0, 0.02);
    EXPECT_NEAR(at(*image, {56, 1}).red, 0.0, 0.02);
    EXPECT_NEAR(at(*image, {125, 25}).green, 1.0, 0.02);
    EXPECT_NEAR(at(*image, {125, 25}).red, 0.0, 0.02);
    EXPECT_EQ(differing(*image, {100, 0, 50, 19}, Color::whiteColor()), 0);
    // The view ends at y 160. Three points below it the shadow, moved down by 6, must darken the
    // white.
    EXPECT_LT(at(*image, {50, 163}).red, 0.9);  // shadow below the raised view
    // The shadow lies beneath the view that casts it, so the view's own white stays untouched.
    EXPECT_NEAR(at(*image, {50, 140}).red, 1.0, 0.01);
}

TEST_F(RendererTest, CustomDrawingShapeLayersAndAnimationsInFlight) {
    struct Dot : View {
        using View::View;
        void draw(GraphicsContext& ctx, const Rect& rect) override {
            // The oval fills the rect it is given, so the pixels checked below also depend on draw
            // receiving the view's whole 40 by 40 bounds.
            BezierPath path = BezierPath::ovalInRect(rect);
            ctx.setFillColor(Color::redColor());
            path.fill();  // through the current context
        }
    };
    auto root = std::make_shared<View>(Rect{0, 0, 200, 100});
    root->setBackgroundColor(Color::whiteColor());
    auto dot = std::make_shared<Dot>(Rect{0, 0, 40, 40});
    root->addSubview(dot);
    auto line = ShapeLayer::make();
    line->setFrame({0, 60, 200, 20});
    BezierPath path;
    path.moveTo({0, 10});
    path.addLineTo({200, 10});
    line->path = path;
    line->fillColor.reset();
    line->strokeColor = Color::blackColor();
    line->lineWidth = 6;
    // Half of the 200-point line is stroked, from x 0 to 100. The layer starts at y 60 and the
    // path runs at 10, so the stroke is centred on y 70.
    line->strokeEnd = 0.5;
    root->layer()->addSublayer(line);
    auto mover = std::make_shared<View>(Rect{100, 0, 20, 20});
    mover->setBackgroundColor(Color::blueColor());
    root->addSubview(mover);
    View::animate(1s, 0s, AnimationOptionCurveLinear, [&] { mover->setFrame({180, 0, 20, 20}); });
    // Half of a linear one-second move from x 100 to 180 puts the square at 140. With an eased
    // curve the midpoint would be less plain to work out.
    loop().runFor(0.5s);

    auto image = renderView(*root);
    EXPECT_NEAR(at(*image, {20, 20}).red, 1.0, 0.01);
    EXPECT_NEAR(at(*image, {20, 20}).green, 0.0, 0.01);
    EXPECT_NEAR(at(*image, {1, 1}).green, 1.0, 0.01);  // outside the circle
    EXPECT_LT(at(*image, {50, 70}).red, 0.1);
    EXPECT_NEAR(at(*image, {150, 70}).red, 1.0, 0.01);
    // Halfway through, the blue square is drawn at 140...160 although its frame says 180.
    EXPECT_NEAR(at(*image, {150, 10}).blue, 1.0, 0.01);
    EXPECT_NEAR(at(*image, {150, 10}).red, 0.0, 0.01);
    // The final place must still be empty, which shows that drawing follows the animation and not
    // the frame already set.
    EXPECT_NEAR(at(*image, {190, 10}).red, 1.0, 0.01);
}

TEST_F(RendererTest, TextFieldShowsPlaceholderThenText) {
    auto root = std::make_shared<View>(Rect{0, 0, 200, 40});
    root->setBackgroundColor(Color::whiteColor());
    auto field = std::make_shared<TextField>(Rect{0, 0, 200, 40});
    field->setPlaceholder("手机号");
    root->addSubview(field);
    auto placeholder = renderView(*root);
    // The default tolerance of 0.1 is fine enough to count light grey ink; the 0.5 used further
    // down is too coarse for it and counts only dark text.
    int grey = differing(*placeholder, {0, 0, 200, 40}, Color::whiteColor());
    EXPECT_GT(grey, 20);
    field->setText("13800000000");
    auto text = renderView(*root);
    EXPECT_GT(differing(*text, {0, 0, 200, 40}, Color::whiteColor(), 0.5), 20);
    EXPECT_EQ(differing(*placeholder, {0, 0, 200, 40}, Color::whiteColor(), 0.5), 0);  // grey is light
}

}  // namespace

namespace {

using namespace plat;
using LayerDisplayTest = vtest::UiFixture;

// A ring layer that builds its path when displayed, as chart layers do.
class RingLayer : public ShapeLayer {
public:
    // The share of the full circle to stroke, as a fraction: 0.5 is half the ring.
    double percent = 0;
    int displays = 0;
    void drawInContext(GraphicsContext&) override {
        ++displays;
        // Angles start at -π/2, which is 12 o'clock; 0.5 ends at π/2, or 6 o'clock. For bounds 100
        // wide the radius is 45, and the line width of 10 makes the ring reach from 40 to 50, just
        // touching the bounds.
        Rect b = bounds();
        path = BezierPath::arc({b.midX(), b.midY()}, b.width() / 2 - 5, -M_PI / 2,
                               2 * M_PI * percent - M_PI / 2, true);
        fillColor.reset();
        strokeColor = Color::blackColor();
        lineWidth = 10;
    }
};

TEST_F(LayerDisplayTest, DisplayRunsOnTheLoopOnceAndSublayersKeepTheirPlace) {
    auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
    root->setBackgroundColor(Color::whiteColor());
    auto ring = std::make_shared<RingLayer>();
    ring->setFrame({0, 0, 100, 100});
    ring->percent = 0.5;
    root->layer()->addSublayer(ring);
    ring->setNeedsDisplay();
    // Asked for twice on purpose: requests made before the loop runs are merged into one display,
    // and nothing is drawn at the call itself.
    ring->setNeedsDisplay();
    EXPECT_EQ(ring->displays, 0);
    loop().runPending();
    EXPECT_EQ(ring->displays, 1);
    // It only set its path: no bitmap of its bounds is kept to show nothing.
    EXPECT_FALSE(ring->drawnContents());
    auto image = renderView(*root);
    // (97, 50) is 47 points from the centre, inside the ring's band of 40 to 50; (3, 50) is its
    // mirror image on the half not stroked.
    EXPECT_LT(at(*image, {97, 50}).red, 0.1);  // right half drawn (12 to 6 o'clock, clockwise)
    EXPECT_GT(at(*image, {3, 50}).red, 0.9);   // left half empty

    // A layer inserted at index 0 lies under the subviews; an appended one over them.
    auto cover = std::make_shared<View>(Rect{0, 0, 100, 100});
    cover->setBackgroundColor(Color::greenColor());
    root->addSubview(cover);
    ring->removeFromSuperlayer();
    root->layer()->insertSublayer(ring, 0);
    // Subviews and plain sublayers share one order, so the ring at index 0 is hidden by the green
    // cover added after it.
    EXPECT_GT(at(*renderView(*root), {97, 50}).green, 0.9);
    root->layer()->addSublayer(ring);
    EXPECT_LT(at(*renderView(*root), {97, 50}).green, 0.1);
}

// A layer that draws into its context keeps what it drew, made again on the next display.
class PaintedLayer : public Layer {
public:
    Color color = Color::redColor();
    // Fills a quarter of the 20 by 20 layer it is given in the test, which leaves a part that must
    // stay see-through.
    void drawInContext(GraphicsContext& ctx) override {
        ctx.setFillColor(color);
        ctx.fillRect({0, 0, 10, 10});
    }
};

TEST_F(LayerDisplayTest, WhatALayerDrewIsKeptAndShown) {
    auto root = std::make_shared<View>(Rect{0, 0, 40, 40});
    root->setBackgroundColor(Color::whiteColor());
    auto painted = std::make_shared<PaintedLayer>();
    painted->setFrame({20, 20, 20, 20});
    painted->contentsScale = 2;
    root->layer()->addSublayer(painted);
    painted->setNeedsDisplay();
    loop().runPending();
    ASSERT_TRUE(painted->drawnContents());
    // 20 points at a contentsScale of 2 make 40 pixels; the bitmap covers the layer's whole
    // bounds, not just the part painted.
    EXPECT_EQ(painted->drawnContents()->pixelWidth(), 40);
    // (25, 25) is (5, 5) in the layer, inside the painted square; (35, 35) is (15, 15), outside
    // it, where the white root shows through.
    EXPECT_GT(at(*renderView(*root), {25, 25}).red, 0.9);
    EXPECT_LT(at(*renderView(*root), {25, 25}).green, 0.1);
    EXPECT_GT(at(*renderView(*root), {35, 35}).green, 0.9);  // beyond what it drew

    // Drawing in clear colour leaves nothing visible, so the next display must drop the kept red
    // bitmap instead of showing it again or keeping an empty one.
    painted->color = Color::clearColor();
    painted->setNeedsDisplay();
    loop().runPending();
    EXPECT_FALSE(painted->drawnContents());
    EXPECT_GT(at(*renderView(*root), {25, 25}).green, 0.9);
}

}  // namespace

namespace {

using namespace plat;

// A card with a shadow on a screen, drawn frame after frame by one renderer.
class ShadowCacheTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        vtest::UiFixture::SetUp();
        root = std::make_shared<View>(Rect{0, 0, 200, 200});
        card = std::make_shared<View>(Rect{20, 20, 120, 80});
        card->setBackgroundColor(Color::whiteColor());
        card->layer()->cornerRadius = 6;
        card->layer()->shadowOpacity = 0.3;
        card->layer()->shadowOffset = {0, 2};
        root->addSubview(card);
    }
    // Draws one frame and returns the layer's running total of shadow builds, not the number for
    // this frame. An unchanged value means that the shadow was reused.
    int buildsAfterFrame() {
        renderer.render(*root);
        return card->layer()->shadowBuilds();
    }

    // A member, so that successive frames in a test go through the same renderer at the same
    // scale.
    Renderer renderer{2};
    std::shared_ptr<View> root, card;
};

TEST_F(ShadowCacheTest, MadeOnceWhileNothingItDependsOnChanges) {
    EXPECT_EQ(buildsAfterFrame(), 1);
    EXPECT_EQ(buildsAfterFrame(), 1);
    // Moving the card, or what lies around and inside it, keeps its shadow.
    card->setCenter({120, 120});
    // The border and the small subview stay within the card's outline, so the shape that casts the
    // shadow is the same.
    card->layer()->borderWidth = 2;
    card->addSubview(std::make_shared<View>(Rect{0, 0, 10, 10}));
    EXPECT_EQ(buildsAfterFrame(), 1);
    // A shadow path stands for the bounds: resizing the card then changes nothing.
    card->layer()->shadowPath = BezierPath::ovalInRect({0, 0, 50, 50});
    // Setting the path is itself a change and costs one build; after it the bounds no longer
    // count, as the resize below shows.
    EXPECT_EQ(buildsAfterFrame(), 2);
    card->setBounds({0, 0, 60, 60});
    EXPECT_EQ(buildsAfterFrame(), 2);
}

// One property that the shadow depends on: `change` alters it on the card between two frames, and
// `name` becomes part of the test's name.
struct ShadowInput {
    const char* name;
    std::function<void(View&)> change;
};

// gtest finds this by argument lookup and prints the name of a case instead of its raw bytes.
void PrintTo(const ShadowInput& c, std::ostream* os) {
    *os << c.name;
}

class ShadowInputTest : public ShadowCacheTest, public ::testing::WithParamInterface<ShadowInput> {};

// The second frame after the change matters as much as the first: a total that kept growing would
// mean that the new shadow was not kept.
TEST_P(ShadowInputTest, MadeAgainWhenItChangesAndOnlyThen) {
    EXPECT_EQ(buildsAfterFrame(), 1);
    GetParam().change(*card);
    EXPECT_EQ(buildsAfterFrame(), 2);
    EXPECT_EQ(buildsAfterFrame(), 2);
}

// The names go straight into the test names, where gtest accepts letters, digits and underscores
// and wants each to be unique; a new entry must keep to that.
INSTANTIATE_TEST_SUITE_P(
    EachInput, ShadowInputTest,
    ::testing::Values(ShadowInput{"bounds",
                                  [](View& v) {
                                      v.setBounds({0, 0, 100, 80});
                                  }},
                      ShadowInput{"cornerRadius", [](View& v) { v.layer()->cornerRadius = 12; }},
                      ShadowInput{"shadowPath",
                                  [](View& v) {
                                      v.layer()->shadowPath = BezierPath::rect({0, 0, 30, 30});
                                  }},
                      ShadowInput{"radius", [](View& v) { v.layer()->shadowRadius = 8; }},
                      ShadowInput{"colour", [](View& v) { v.layer()->shadowColor = Color::redColor(); }},
                      ShadowInput{"opacity", [](View& v) { v.layer()->shadowOpacity = 0.6; }},
                      ShadowInput{"offset",
                                  [](View& v) {
                                      v.layer()->shadowOffset = {4, 4};
                                  }},
                      ShadowInput{"scale", [](View& v) { v.setTransform(AffineTransform::scale(2, 2)); }}),
    [](const ::testing::TestParamInfo<ShadowInput>& info) { return std::string(info.param.name); });

TEST_F(ShadowCacheTest, AnotherRendererScaleMakesItAgain) {
    EXPECT_EQ(buildsAfterFrame(), 1);
    // Another renderer draws the same card at scale 3. The count lives on the layer, so it shows
    // that the shadow made for scale 2 was not taken over.
    Renderer(3).render(*root);
    EXPECT_EQ(card->layer()->shadowBuilds(), 2);
}

TEST_F(ShadowCacheTest, AShadowTooLargeToMakeIsNotTriedEveryFrame) {
    // At scale 2 this path is 200,000 pixels wide. The first frame counts one attempt, and the
    // second must leave the count alone, so the outcome is remembered like a finished shadow.
    card->layer()->shadowPath = BezierPath::rect({0, 0, 100000, 10});
    EXPECT_EQ(buildsAfterFrame(), 1);
    EXPECT_EQ(buildsAfterFrame(), 1);
}

// A black half and a white half meet at x = 50 under a blurring layer over `kFrost`.
const Rect kFrost{20, 20, 60, 20};

struct BackdropCase {
    const char* name;
    // Puts a layer that blurs over kFrost (in the root's points) into the scene; `content` holds the
    // halves, at the root's origin unless the case scrolls it.
    std::function<void(View& root, View& content)> place;
};

void PrintTo(const BackdropCase& c, std::ostream* os) {
    *os << c.name;
}

// A view without a background of its own, so what it shows is the blurred content beneath it.
std::shared_ptr<View> frostView(const Rect& frame) {
    auto v = std::make_shared<View>(frame);
    v->layer()->backdropBlurRadius = 8;
    return v;
}

const BackdropCase kBackdropCases[] = {
    {"free-standing sublayer",
     [](View& root, View&) {
         auto layer = Layer::make();
         layer->setFrame(kFrost);
         layer->backdropBlurRadius = 8;
         root.layer()->addSublayer(layer);
     }},
    {"view over the content", [](View& root, View&) { root.addSubview(frostView(kFrost)); }},
    {"translucent toolbar's layer",
     [](View& root, View&) {
         auto bar = std::make_shared<Toolbar>(kFrost);
         root.layer()->addSublayer(bar->layer());
     }},
    {"inside a half-transparent container",
     [](View&, View& content) {
         // Fading the container turns its black half to mid grey over the white root. The test
         // therefore compares with the greys it measures, not with fixed black and white.
         content.setAlpha(0.5);
         content.addSubview(frostView(kFrost));
     }},
    {"in scrolled content",
     [](View&, View& content) {
         // Content scrolled by 100 needs its layer 100 lower: y 120 in the content shows at 20,
         // the same place as in the other cases.
         content.setBounds({0, 100, 100, 60});
         content.addSubview(frostView(kFrost.offsetBy(0, 100)));
     }},
    {"at half its opacity",
     [](View& root, View&) {
         // The blurred result is mixed half and half with the sharp edge beneath, so the ramp
         // keeps a jump at x 50; the checks below ask for a rising ramp, not a smooth one.
         auto v = frostView(kFrost);
         v->setAlpha(0.5);
         root.addSubview(v);
     }},
};

class BackdropBlurTest : public vtest::UiFixture, public ::testing::WithParamInterface<BackdropCase> {};

TEST_P(BackdropBlurTest, BlursTheEdgeBeneathAndNothingElse) {
    auto root = std::make_shared<View>(Rect{0, 0, 100, 60});
    root->setBackgroundColor(Color::whiteColor());
    auto content = std::make_shared<View>(Rect{0, 0, 100, 60});
    // 300 points tall, far more than the root's 60, so that the black half still fills the height
    // when a case scrolls the content by 100.
    auto black = std::make_shared<View>(Rect{0, 0, 50, 300});
    black->setBackgroundColor(Color::blackColor());
    content->addSubview(black);
    root->addSubview(content);
    GetParam().place(*root, *content);
    auto image = renderView(*root, 2);
    auto grey = [&](double x, double y) { return at(*image, {x, y}).red; };

    // Under the layer the edge becomes a ramp from one side's grey to the other's.
    const double left = grey(22, 30), right = grey(78, 30);
    ASSERT_LT(left + 0.1, right);
    double last = left;
    // Twelve samples, one for each pixel column from 94 to 105, taken a quarter point off the
    // whole and half points so that rounding cannot pick a neighbour.
    for (double x = 47.25; x <= 52.75; x += 0.5) {
        const double v = grey(x, 30);
        EXPECT_GT(v, left + 0.02) << "x " << x;
        EXPECT_LT(v, right - 0.02) << "x " << x;
        EXPECT_GE(v, last) << "x " << x;
        last = v;
    }
    // Measured against the contrast of the case itself, so that faded cases meet the same demand
    // as the full black and white ones.
    EXPECT_GT(grey(51.75, 30) - grey(48.25, 30), 0.08 * (right - left));

    // Just outside it, above, below and to the side, the edge stays sharp.
    for (double y : {19.75, 10.0, 40.25, 50.0}) {
        // y 19.75 and 40.25 are the pixel rows that touch the layer above and below, and x 49.75
        // and 50.25 are the columns on either side of the edge. A blur that leaked by one pixel
        // would show here.
        EXPECT_NEAR(grey(49.75, y), grey(5, y), 0.01) << "y " << y;
        EXPECT_NEAR(grey(50.25, y), grey(95, y), 0.01) << "y " << y;
        EXPECT_LT(grey(49.75, y) + 0.2, grey(50.25, y)) << "y " << y;
    }
    EXPECT_NEAR(grey(19.75, 30), grey(5, 30), 0.01);
}

// These names hold spaces and hyphens, which gtest does not accept in test names, so they cannot
// be returned unchanged as ShadowInputTest does.
INSTANTIATE_TEST_SUITE_P(Layers, BackdropBlurTest, ::testing::ValuesIn(kBackdropCases), vtest::CaseName());

using RendererSurfaceTest = vtest::UiFixture;

TEST_F(RendererSurfaceTest, KeepsItsBitmapUntilTheSizeChanges) {
    auto root = std::make_shared<View>(Rect{0, 0, 100, 50});
    Renderer renderer(2);
    EXPECT_EQ(renderer.surfacesMade(), 0);
    // The reference stays in use over the next frames, which works because the renderer hands out
    // the same context while the size stays the same.
    const GraphicsContext& first = renderer.render(*root);
    const std::uint8_t* bytes = first.pixelBytes();
    EXPECT_EQ(first.pixelWidth(), 200);
    EXPECT_EQ(first.pixelHeight(), 100);
    for (int frame = 0; frame < 3; ++frame) {
        const GraphicsContext& again = renderer.render(*root);
        // Both the context and its pixel memory are compared, as a kept context could still have
        // moved to a new buffer.
        EXPECT_EQ(&again, &first);
        EXPECT_EQ(again.pixelBytes(), bytes);
    }
    EXPECT_EQ(renderer.surfacesMade(), 1);

    // A scroll offset is no new size; a new width is.
    root->setBounds({0, 30, 100, 50});
    renderer.render(*root);
    EXPECT_EQ(renderer.surfacesMade(), 1);
    // 120 points at scale 2 need 240 pixels, so a second bitmap is made, and the frame after it
    // reuses that one.
    root->setBounds({0, 0, 120, 50});
    EXPECT_EQ(renderer.render(*root).pixelWidth(), 240);
    EXPECT_EQ(renderer.surfacesMade(), 2);
    renderer.render(*root);
    EXPECT_EQ(renderer.surfacesMade(), 2);
}

TEST_F(RendererSurfaceTest, DrawsIntoTheCallersBufferOnlyWhenItFits) {
    auto root = std::make_shared<View>(Rect{0, 0, 10, 10});
    root->setBackgroundColor(Color::blackColor());
    // A row longer than the picture, and a sentinel past the last row.
    const int w = 20, h = 20, stride = 24 * 4;
    // Rows are 24 words apart, though the picture is 20 wide: 480 words, plus one at the end to
    // catch a write past the last row.
    std::vector<std::uint32_t> pixels(24 * h + 1, 0x12345678u);
    renderView(*root, pixels.data(), w, h, stride, 2);
    // Opaque black, with alpha in the top byte. The first and the last pixel of the picture, words
    // 0 and 475, show that the stride was followed down to the last row.
    EXPECT_EQ(pixels[0], 0xff000000u);
    EXPECT_EQ(pixels[24 * (h - 1) + w - 1], 0xff000000u);
    EXPECT_EQ(pixels[w], 0x12345678u);  // beyond the width, left alone
    EXPECT_EQ(pixels.back(), 0x12345678u);

    std::vector<std::uint32_t> untouched(pixels.size(), 7u);
    // 76 bytes cannot hold a row of 20 four-byte pixels, which needs 80, so nothing may be drawn
    // at all, not even the part that would fit.
    renderView(*root, untouched.data(), w, h, w * 4 - 4, 2);  // rows too short
    renderView(*root, nullptr, w, h, stride, 2);
    renderView(*root, untouched.data(), 0, h, stride, 2);
    // Every word must still be 7 after the short stride and the zero width. The call with a null
    // buffer has no pixels to compare; for it the test just has to get this far.
    EXPECT_EQ(std::count(untouched.begin(), untouched.end(), 7u), static_cast<long>(untouched.size()));
}

}  // namespace
