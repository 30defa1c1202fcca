/*
 * Exercises the small shared views one at a time: check boxes, a zooming image viewer, a ringed
 * label, a padded label and a view with a shaped shadow. Geometry is compared with exact numbers,
 * while drawing is tested by rendering a view to an image and reading a pixel whose colour must
 * change. Views that need touches are first added to the fixture's window. The image viewer also
 * needs the loop to run, since its opening and closing are animated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/common/MyCheckBox.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMCheckBox.h"
#include "ui/common/VLMCircleLabel.h"
#include "ui/common/VLMPaddingLabel.h"
#include "ui/common/VLMShadowView.h"
#include "ui/common/VLMZoomImageView.h"
#include "ui/common/ViewScreenShot.h"

namespace {

using namespace std::chrono_literals;
using plat::Rect;
using Type = plat::BezierPath::ElementType;

// Compares each channel with a tolerance of 0.02, about 5 steps of 255, because a rendered colour
// may be rounded slightly.
bool near(const plat::Color& a, const plat::Color& b) {
    return std::fabs(a.red - b.red) < 0.02 && std::fabs(a.green - b.green) < 0.02 &&
           std::fabs(a.blue - b.blue) < 0.02 && std::fabs(a.alpha - b.alpha) < 0.02;
}

class WidgetsTest : public vtest::UiFixture {};

TEST_F(WidgetsTest, CheckMarkIsDrawnOnlyWhenSelected) {
    auto box = std::make_shared<MyCheckBox>();
    EXPECT_EQ(box->layer()->cornerRadius, 2.0);
    EXPECT_EQ(box->layer()->borderColor, paletteBlueColor());
    EXPECT_EQ(box->layer()->borderWidth, 1.5);
    EXPECT_EQ(box->backgroundColor(), paletteClearColor());
    // The frame comes before the shape is requested, as the shape's points scale with the size of
    // the box.
    box->setFrame({0, 0, 20, 20});

    const auto shape = box->getDefaultShape();
    ASSERT_EQ(shape.elements().size(), 12u);
    EXPECT_EQ(shape.elements().front().type, Type::MoveTo);
    // At a size of 20 the start is 3.525 / 20 = 0.17625 of the width, and the first control point
    // below is 0.13125 * 20 = 2.625.
    EXPECT_DOUBLE_EQ(shape.elements().front().point.x, 3.525);
    EXPECT_DOUBLE_EQ(shape.elements().front().point.y, 7.3625);
    EXPECT_EQ(shape.elements()[1].type, Type::CurveTo);
    EXPECT_DOUBLE_EQ(shape.elements()[1].control1.x, 0.13125 * 20);
    EXPECT_EQ(shape.elements()[2].type, Type::LineTo);
    EXPECT_EQ(shape.elements().back().type, Type::Close);
    EXPECT_EQ(shape.miterLimit, 0);

    // A point inside the stroke of the mark, away from the border.
    auto markPixel = [&] { return convertViewToImage(*box)->pixelAt(9, 13); };
    EXPECT_FALSE(near(markPixel(), paletteBlueColor()));
    box->setSelected(true);
    EXPECT_TRUE(near(markPixel(), paletteBlueColor()));
}

TEST_F(WidgetsTest, CheckBoxPutsTheBoxAfterTheTitleAndToggles) {
    // Without text just the 3-point gap and the 15-point box remain, 18 wide and 15 high.
    auto empty = VLMCheckBox::make("");
    EXPECT_EQ(empty->frame(), (Rect{0, 0, 18, 15}));
    EXPECT_FALSE(empty->selected());

    auto box = VLMCheckBox::make("不再提示");
    const plat::Size label = box->titleLabel->frame().size;
    EXPECT_GT(label.width, 0);
    EXPECT_EQ(box->titleLabel->font(), plat::Font::systemFont(13));
    EXPECT_EQ(box->titleLabel->textColor(), paletteBlackColor());
    // The taller of label and box sets the height, and the box is centred in it: a label 16 high
    // puts the box at y = 0.5.
    const double height = std::max(label.height, 15.0);
    EXPECT_EQ(box->frame(), (Rect{0, 0, label.width + 18, height}));
    EXPECT_EQ(box->checkBox->frame(), (Rect{label.width + 3, (height - 15) / 2, 15, 15}));
    EXPECT_EQ(box->titleLabel->frame().x(), 0);
    EXPECT_EQ(box->intrinsicContentSize(), box->bounds().size);
    EXPECT_TRUE(std::dynamic_pointer_cast<MyCheckBox>(box->checkBox));

    // Moved away from the origin and put in the window, so that taps reach the box through normal
    // touch handling.
    box->setFrame({40, 100, box->frame().width(), box->frame().height()});
    window->addSubview(box);
    touches->tapView(*box->checkBox);
    EXPECT_TRUE(box->selected());
    touches->tapView(*box->checkBox);
    EXPECT_FALSE(box->selected());
    // A tap on the title does nothing.
    touches->tapView(*box->titleLabel);
    EXPECT_FALSE(box->selected());
}

TEST_F(WidgetsTest, ZoomViewerGrowsFromTheThumbnailAndShrinksBackWhenTapped) {
    auto image = plat::Image::withColor(paletteOrangeColor(), {200, 100});
    const Rect thumbnail{10, 100, 100, 50};
    // The thumbnail's ratio sets the full size: 50 / 100 * 320 = 160 high, centred at y = (480 -
    // 160) / 2 = 160.
    auto viewer = VLMZoomImageView::make({0, 0, 320, 480}, image, thumbnail);
    EXPECT_EQ(viewer->unscaledFrame, (Rect{0, 160, 320, 160}));
    EXPECT_EQ(viewer->originalRect, thumbnail);
    EXPECT_EQ(viewer->awardImage, image);
    EXPECT_EQ(viewer->minimumZoomScale, 1.0);
    EXPECT_EQ(viewer->maximumZoomScale, 3.0);
    EXPECT_FALSE(viewer->showsVerticalScrollIndicator);
    EXPECT_EQ(viewer->imageView->contentMode, plat::ContentMode::ScaleAspectFill);
    // The image view exists already but joins the viewer when present() is called.
    EXPECT_FALSE(viewer->imageView->superview());

    window->addSubview(viewer);
    viewer->present();
    EXPECT_EQ(viewer->imageView->superview(), viewer);
    EXPECT_EQ(viewer->imageView->frame(), viewer->unscaledFrame);
    // The model frame is at its full size at once, while the drawn position starts at the
    // thumbnail's centre, (60, 125).
    auto shown = std::get<plat::Point>(*viewer->imageView->layer()->presentationValue("position"));
    EXPECT_EQ(shown, thumbnail.center());
    EXPECT_EQ(viewer->backgroundColor(), paletteBlackColor());
    // Lets the opening animation end before zoom and tap are tried.
    loop().runFor(0.5s);

    viewer->setZoomScale(5.0);
    EXPECT_LE(viewer->zoomScale(), 3.0);
    touches->tap({160, 240});
    // The tap resets the zoom and moves the model frame to the thumbnail at once. The viewer stays
    // in the window until the closing animation has run.
    EXPECT_EQ(viewer->zoomScale(), 1.0);
    EXPECT_EQ(viewer->imageView->frame(), thumbnail);
    EXPECT_TRUE(viewer->superview());
    loop().runFor(0.5s);
    EXPECT_FALSE(viewer->superview());

    // A thumbnail without width gives no ratio: the image takes the whole height.
    auto flat = VLMZoomImageView::make({0, 0, 320, 480}, image, {0, 0, 0, 50});
    // Dividing by a width of 0 has to be avoided, so the fallback is the full 480 points at y = 0.
    EXPECT_EQ(flat->unscaledFrame, (Rect{0, 0, 320, 480}));
}

TEST_F(WidgetsTest, ZoomedImageStaysCentred) {
    auto viewer = VLMZoomImageView::make(
        {0, 0, 320, 480}, plat::Image::withColor(paletteBlueColor(), {10, 10}), {0, 0, 100, 100});
    viewer->present();
    // Content smaller than the 320 x 480 viewer is centred in the viewer, at (160, 240). The size
    // is set and the zoom callback called by hand in place of a real pinch.
    viewer->setContentSize({200, 100});
    viewer->scrollViewDidZoom(*viewer);
    EXPECT_EQ(viewer->subviews().front()->center(), (plat::Point{160, 240}));
    // Content larger than the viewer is centred in itself, 640 / 2 and 960 / 2, so that scrolling
    // can reach its edges.
    viewer->setContentSize({640, 960});
    viewer->scrollViewDidZoom(*viewer);
    EXPECT_EQ(viewer->subviews().front()->center(), (plat::Point{320, 480}));
    EXPECT_EQ(viewer->viewForZoomingInScrollView(*viewer), viewer->imageView);
}

TEST_F(WidgetsTest, CircleLabelRingsItsTextOnlyWithAColour) {
    auto label = std::make_shared<VLMCircleLabel>(Rect{0, 0, 30, 30});
    label->setBackgroundColor(paletteWhiteColor());
    // Reads the middle of the top edge, a point the ring passes through, and draws the label again
    // at each call.
    auto edge = [&] { return convertViewToImage(*label)->pixelAt(15, 0); };
    EXPECT_TRUE(near(edge(), paletteWhiteColor()));
    label->roundedColor = paletteThemeRedColor();
    EXPECT_FALSE(near(edge(), paletteWhiteColor()));
}

TEST_F(WidgetsTest, PaddingWidensTheTextRect) {
    auto plain = std::make_shared<plat::Label>();
    auto padded = std::make_shared<VLMPaddingLabel>();
    for (auto* l : {static_cast<plat::Label*>(plain.get()), static_cast<plat::Label*>(padded.get())})
        l->setText("四十二");
    // With both paddings still unset, the padded label must measure exactly like a plain one.
    EXPECT_EQ(padded->textRectForBounds({0, 0, 200, 40}, 1), plain->textRectForBounds({0, 0, 200, 40}, 1));
    padded->leftPadding = 5;
    padded->rightPadding = 7;
    const Rect base = plain->textRectForBounds({0, 0, 200, 40}, 1);
    const Rect r = padded->textRectForBounds({0, 0, 200, 40}, 1);
    // The text rect starts at the left padding of 5 and is wider by both paddings, 5 + 7 = 12; its
    // y and height do not change.
    EXPECT_EQ(r, (Rect{5, base.y(), base.width() + 12, base.height()}));
    EXPECT_EQ(padded->sizeThatFits({0, 0}).width, plain->sizeThatFits({0, 0}).width + 12);
}

TEST_F(WidgetsTest, ShadowOutlinesTheBarAndTheRaisedImage) {
    auto view = std::make_shared<VLMShadowView>(Rect{0, 0, 375, 80});
    // The bar's top is at y = 30 while the image starts at y = 10, so 20 points of the image rise
    // above it.
    view->botView = std::make_shared<plat::View>(Rect{0, 30, 375, 50});
    view->imageView = std::make_shared<plat::ImageView>(Rect{157.5, 10, 60, 60});
    view->addSubview(view->botView);
    view->addSubview(view->imageView);
    view->layoutIfNeeded();
    const auto& layer = *view->layer();
    ASSERT_TRUE(layer.shadowPath);
    EXPECT_EQ(layer.shadowColor, plat::Color::grayColor());
    EXPECT_EQ(layer.shadowOpacity, 1.0);
    EXPECT_EQ(layer.shadowRadius, 3.0);
    EXPECT_EQ(layer.shadowOffset, (plat::Size{0, 0}));

    // A copy, because the layer's path is replaced on the next layout. The size check after it
    // guards the fixed indexes used further on.
    std::vector<plat::BezierPath::Element> elements = layer.shadowPath->elements();
    ASSERT_GE(elements.size(), 7u);
    // The outline starts 3 points below the bar's top (30 + 3 = 33), goes up to the top edge and
    // along it to the image's left side. The right end mirrors this.
    EXPECT_EQ(elements[0].point, (plat::Point{0, 33}));
    EXPECT_EQ(elements[1].point, (plat::Point{0, 30}));
    EXPECT_EQ(elements[2].point, (plat::Point{157.5, 30}));
    const auto arc =
        std::find_if(elements.begin(), elements.end(), [](auto& e) { return e.type == Type::Arc; });
    ASSERT_NE(arc, elements.end());
    // Centre and radius come from the image: 157.5 + 60 / 2 = 187.5, 10 + 60 / 2 = 40, and half of
    // 60 is 30.
    EXPECT_EQ(arc->center, (plat::Point{187.5, 40}));
    EXPECT_EQ(arc->radius, 30);
    // Running clockwise from pi to 0 goes over the top of the image, from its left side to its
    // right.
    EXPECT_DOUBLE_EQ(arc->startAngle, std::numbers::pi);
    EXPECT_EQ(arc->endAngle, 0);
    EXPECT_TRUE(arc->clockwise);
    const auto n = elements.size();
    EXPECT_EQ(elements[n - 3].point, (plat::Point{375, 30}));
    EXPECT_EQ(elements[n - 2].point, (plat::Point{375, 33}));
    EXPECT_EQ(elements[n - 1].type, Type::Close);

    // Moving the image moves the bump on the next layout pass.
    view->imageView->setFrame({20, 10, 40, 40});
    // Marks the view for a new pass, so that layoutIfNeeded builds the path again from the moved
    // image.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    // The reference to the layer still holds and now gives the new path. This assignment
    // invalidates arc, so it must not be used from here on.
    elements = layer.shadowPath->elements();
    EXPECT_EQ(elements[2].point, (plat::Point{20, 30}));
}

}  // namespace
