// A stand-in for the application's delegate while its screens are being built: one window with a
// title strip of three pages at the top, five tab buttons at the bottom and a scrolling list with
// a text field in between, enough to drive the desktop window by hand and from the window tests.
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegateFactory.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "ui/shell/Palette.h"

namespace {

using plat::Rect;

// Lays its views out by fixed frames for a screen of 375 by 667: the band ends at 64, the list
// runs from 180 to 618 and the bar fills the last 49. Taps on titles and tabs go to showPage() and
// selectTab(), which restyle their own row of buttons and then refresh the shared label.
class PlaceholderRootViewController : public plat::ViewController {
public:
    void viewDidLoad() override {
        auto root = view();
        root->setBackgroundColor(paletteBackgroundGrayColor());

        auto band = std::make_shared<plat::View>(Rect{0, 0, 375, 64});
        band->setBackgroundColor(paletteThemeRedColor());
        root->addSubview(band);
        auto radio = std::make_shared<plat::ImageView>(plat::Image::named("icon_radio01"));
        radio->setFrame({10, 26, 32, 32});
        band->addSubview(radio);
        strip_ = std::make_shared<plat::ScrollView>(Rect{44, 20, 331, 44});
        strip_->showsHorizontalScrollIndicator = false;
        band->addSubview(strip_);
        for (const char* key : {"kessmont", "finance_and_economics", "districts"}) {
            auto title = std::make_shared<plat::Button>(Rect{0, 0, 0, 44});
            title->setTitle(plat::localized(key), plat::ControlStateNormal);
            title->setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);
            title->titleLabel()->setFont(plat::Font::boldSystemFont(17));
            // Measured after the text and font are set, since both decide the width. The origin
            // stays at 0 until viewDidLayoutSubviews() places the title, using the width found
            // here.
            title->sizeToFit();
            // Taken before the title is appended, so it equals the title's position in titles_: 0,
            // 1, 2.
            const int index = static_cast<int>(titles_.size());
            title->addTarget([this, index](plat::Control&) { showPage(index); },
                             plat::ControlEventTouchUpInside);
            strip_->addSubview(title);
            titles_.push_back(title);
        }

        page_ = std::make_shared<plat::Label>(Rect{0, 80, 375, 40});
        page_->setTextAlignment(plat::TextAlignment::Center);
        page_->setTextColor(paletteDarkTextColor());
        root->addSubview(page_);

        auto field = std::make_shared<plat::TextField>(Rect{20, 130, 335, 36});
        field->borderStyle = plat::TextBorderStyle::RoundedRect;
        field->setBackgroundColor(paletteWhiteColor());
        field->setPlaceholder("输入文字");
        root->addSubview(field);

        auto list = std::make_shared<plat::ScrollView>(Rect{0, 180, 375, 438});
        // Rows are 44 apart but 43 high, which leaves a line of 1 point between them: the first
        // covers 0 to 43 and the second starts at 44.
        for (int row = 0; row < 30; ++row) {
            auto label = std::make_shared<plat::Label>(Rect{0, 44.0 * row, 375, 43});
            label->setText("  " + std::to_string(row + 1));
            label->setBackgroundColor(paletteWhiteColor());
            label->setTextColor(paletteGrayTextColor());
            list->addSubview(label);
        }
        // 30 rows make 1320 points in a frame of 438, so the list can scroll by 882.
        list->setContentSize({375, 44.0 * 30});
        root->addSubview(list);

        auto bar = std::make_shared<plat::View>(Rect{0, 618, 375, 49});
        bar->setBackgroundColor(paletteWhiteColor());
        root->addSubview(bar);
        // Each pair holds the middle part of the picture names and the title: "home" gives
        // icon_home_normal and icon_home_highlighted. Five tabs of 75 fill the width of 375, so
        // another tab needs a new width.
        const std::vector<std::pair<std::string, std::string>> tabs = {
            {"home", plat::localized("homepage")},
            {"live", "门户"},
            {"activity", plat::localized("activity")},
            {"net", plat::localized("net")},
            {"set", plat::localized("mine")}};
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            auto tab = std::make_shared<plat::Button>(Rect{75.0 * i, 0, 75, 49});
            tab->setImage(plat::Image::named("icon_" + tabs[i].first + "_normal"), plat::ControlStateNormal);
            tab->setImage(plat::Image::named("icon_" + tabs[i].first + "_highlighted"),
                          plat::ControlStateSelected);
            tab->setTitle(tabs[i].second, plat::ControlStateNormal);
            tab->setTitleColor(paletteGrayTextColor(), plat::ControlStateNormal);
            tab->setTitleColor(paletteThemeRedColor(), plat::ControlStateSelected);
            tab->titleLabel()->setFont(plat::Font::systemFont(13));
            // The image above the title.
            const plat::Size title = tab->titleLabel()->sizeThatFits({75, 49});
            // Without a picture the size counts as zero, and the insets below depend on the title
            // alone.
            const plat::Size image =
                tab->imageView()->image() ? tab->imageView()->image()->size() : plat::Size{};
            // Negative insets let each part move into the other's space, with 1 point between
            // them. For a picture of 24 by 24 and a title of 26 by 16, the title gets {0, -24,
            // -25, 0} and the picture {-17, 0, 0, -26}.
            tab->setTitleEdgeInsets({0, -image.width, -(image.height + 1), 0});
            tab->setImageEdgeInsets({-(title.height + 1), 0, 0, -title.width});
            const int index = static_cast<int>(i);
            tab->addTarget([this, index](plat::Control&) { selectTab(index); },
                           plat::ControlEventTouchUpInside);
            bar->addSubview(tab);
            tabs_.push_back(tab);
        }
        // Has to come after the label and both rows of buttons exist, because these calls write to
        // all of them.
        selectTab(0);
        showPage(0);
    }

    void viewDidLayoutSubviews() override {
        // The strip's rule: equal gaps of at least 15 points around the titles.
        double total = 0;
        for (auto& t : titles_) total += t->frame().width();
        // The free width is split into one gap more than there are titles. Three titles of 211 in
        // all leave 120 of the 331 points, so each gap is 30; with 300 in all the share would be
        // 7.75 and the minimum of 15 applies.
        const double gap = std::max(15.0, (strip_->bounds().width() - total) / double(titles_.size() + 1));
        double x = gap;
        for (auto& t : titles_) {
            t->setFrame({x, 0, t->frame().width(), 44});
            x += t->frame().width() + gap;
        }
        // x already includes the gap after the last title. In the second case it is 300 + 4 * 15 =
        // 360, wider than the strip, so the titles scroll.
        strip_->setContentSize({x, 44});
    }

private:
    // Selects the tab at index and deselects the others. The list and the field stay as they are;
    // the label shows the change.
    void selectTab(int index) {
        LOG_INFO("bottom bar: selected index {}", index);
        for (std::size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->setSelected(int(i) == index);
        tab_ = index;
        describe();
    }
    void showPage(int index) {
        LOG_INFO("home pager: selected index {}", index);
        for (std::size_t i = 0; i < titles_.size(); ++i) {
            titles_[i]->setSelected(int(i) == index);
            // The titles have a colour for the normal state alone, so the fainter alpha is what
            // marks the unselected ones.
            titles_[i]->setAlpha(int(i) == index ? 1.0 : 0.5);
        }
        page_index_ = index;
        describe();
    }
    // Both numbers count from zero, so the first display reads "tab 0 · page 0".
    void describe() {
        page_->setText("tab " + std::to_string(tab_) + " · page " + std::to_string(page_index_));
    }

    std::shared_ptr<plat::ScrollView> strip_;
    std::vector<std::shared_ptr<plat::Button>> titles_, tabs_;
    std::shared_ptr<plat::Label> page_;
    int tab_ = 0, page_index_ = 0;
};

class PlaceholderDelegate : public plat::ApplicationDelegate {
public:
    bool didFinishLaunchingWithOptions(plat::Application&, const plat::Json&) override {
        window_ = std::make_shared<plat::Window>();
        window_->setRootViewController(std::make_shared<PlaceholderRootViewController>());
        window_->makeKeyAndVisible();
        return true;
    }

private:
    std::shared_ptr<plat::Window> window_;
};

}  // namespace

// VLMAppDelegate.cpp defines the same function, so a program can link just one of the two files.
std::shared_ptr<plat::ApplicationDelegate> makeApplicationDelegate() {
    return std::make_shared<PlaceholderDelegate>();
}
