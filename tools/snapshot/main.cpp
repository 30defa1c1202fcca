// Writes a PNG of a gallery of the platform's views, so that people can look at how they draw.
// Usage: velmora-snapshot [output.png]
#include <cstdio>
#include <string>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using namespace plat;

namespace {

std::shared_ptr<View> gallery() {
    auto root = std::make_shared<View>(Screen::bounds());
    root->setBackgroundColor(Color::rgb(238, 238, 238));

    auto bar = std::make_shared<View>(Rect{0, 0, 375, 64});
    bar->setBackgroundColor(Color::rgb(220, 84, 97));
    auto title = std::make_shared<Label>(Rect{36, 27, 303, 30});
    title->setText("城市无线 Velmora");
    title->setTextColor(Color::whiteColor());
    title->setTextAlignment(TextAlignment::Center);
    bar->addSubview(title);
    root->addSubview(bar);

    auto card = std::make_shared<View>(Rect{16, 80, 343, 120});
    card->setBackgroundColor(Color::whiteColor());
    card->layer()->cornerRadius = 6;
    card->layer()->shadowOpacity = 0.3;
    card->layer()->shadowOffset = {0, 2};
    card->layer()->borderWidth = 1;
    card->layer()->borderColor = Color::rgb(209, 209, 209);
    auto text = std::make_shared<Label>(Rect{12, 10, 319, 100});
    AttributedString body("今日空气质量 良 ，适合户外活动。The quick brown fox jumps over the lazy dog.");
    TextAttributes accent;
    accent.foregroundColor = Color::rgb(129, 186, 56);
    accent.font = Font::boldSystemFont(17);
    accent.underline = UnderlineStyle::Single;
    body.addAttributes(accent, 7, 1);
    text->setAttributedText(body);
    text->setNumberOfLines(0);
    text->setTextColor(Color::rgb(51, 51, 51));
    card->addSubview(text);
    root->addSubview(card);

    auto button = Button::make();
    button->setFrame({16, 216, 160, 40});
    button->setTitle("登录", ControlStateNormal);
    button->setBackgroundImage(Image::withColor(Color::rgb(220, 84, 97)), ControlStateNormal);
    button->layer()->cornerRadius = 3;
    button->setClipsToBounds(true);
    root->addSubview(button);

    auto toggle = std::make_shared<Switch>(Rect{200, 220, 0, 0});
    toggle->setOn(true);
    root->addSubview(toggle);

    auto slider = std::make_shared<Slider>(Rect{16, 270, 343, 31});
    slider->setValue(0.4);
    root->addSubview(slider);

    auto segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"列表", "地图", "收藏"});
    segments->setFrame({16, 316, 343, 29});
    segments->setSelectedSegmentIndex(1);
    root->addSubview(segments);

    auto field = std::make_shared<TextField>(Rect{16, 360, 343, 40});
    field->borderStyle = TextBorderStyle::RoundedRect;
    field->setPlaceholder("请输入手机号");
    root->addSubview(field);

    auto feedback = std::make_shared<TextView>(Rect{16, 410, 343, 70});
    feedback->placeholder = "请输入您的意见或建议";
    feedback->layer()->cornerRadius = 4;
    root->addSubview(feedback);

    auto progress = std::make_shared<ProgressView>(Rect{16, 496, 343, 2});
    progress->setProgress(0.65);
    root->addSubview(progress);

    auto icon = std::make_shared<ImageView>(Rect{16, 512, 60, 60});
    icon->setImage(Image::named("icon_nav_back"));
    root->addSubview(icon);

    auto ring = ShapeLayer::make();
    ring->setFrame({100, 512, 60, 60});
    ring->path = BezierPath::arc({30, 30}, 24, -M_PI / 2, 3 * M_PI / 2, true);
    ring->fillColor.reset();
    ring->strokeColor = Color::rgb(0, 149, 255);
    ring->lineWidth = 6;
    ring->strokeEnd = 0.7;
    root->layer()->addSublayer(ring);

    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::Gray);
    spinner->setCenter({200, 542});
    spinner->startAnimating();
    root->addSubview(spinner);

    auto pages = std::make_shared<PageControl>(Rect{0, 600, 375, 37});
    pages->setNumberOfPages(4);
    pages->setCurrentPage(1);
    pages->pageIndicatorTintColor = Color::white(0.7);
    pages->currentPageIndicatorTintColor = Color::rgb(220, 84, 97);
    root->addSubview(pages);
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "velmora-snapshot.png";
    auto root = gallery();
    if (!writeSnapshotPNG(*root, out)) {
        std::fprintf(stderr, "velmora-snapshot: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}
