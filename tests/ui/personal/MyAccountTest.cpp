/*
 * Exercises the account screen from profile rows and avatar to logout, with a simulated web
 * service behind it. The fixture puts a hub screen underneath, which is where a logout must
 * return. Tests prepare server answers and shared managers around the login, open the screen, then
 * act through rows, sheets and pickers and compare the screen with the caches, the stored account
 * and the request journal. Much of the state lives in shared instances rather than in the screen,
 * so the order of login, setup and opening matters. The last test checks the picker's cropping and
 * file listing without any screen.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/net/CookieStore.h"
#include "platform/storage/ImageCache.h"
#include "platform/storage/UserDefaults.h"
#include "platform/system/Device.h"
#include "platform/text/Localization.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "tests/ui/personal/PersonalFixture.h"
#include "ui/personal/VLMLogOutTableViewCell.h"
#include "ui/personal/VLMModifyPasswordViewController.h"
#include "ui/personal/VLMPersonalDetailInfoViewController.h"
#include "ui/personal/VLMPersonalHeadTableViewCell.h"
#include "ui/personal/VLMPersonalInfoViewController.h"
#include "ui/personal/VLMPersonalViewController.h"
#include "ui/personal/VLMProfileSettingViewControllers.h"
#include "ui/personal/VLMSafeMessageViewController.h"
#include "ui/personal/VLMSettingTableViewCell.h"

namespace vtest {
namespace {

// Whether a row looks selected: its state, or its selected background on show.
bool showsSelected(const plat::TableViewCell& cell) {
    // A cell may have no selected background at all, and one that exists but is hidden does not
    // count. The cell's flags are read as well because they can disagree with what is drawn.
    const auto background = cell.selectedBackgroundView();
    return cell.isSelected() || cell.isHighlighted() || (background && !background->isHidden());
}

// Opening is left to each test rather than done in SetUp, so that profiles, flags and server
// answers can be in place before the screen is built.
class MyAccountTest : public PersonalFixture {
protected:
    void open() {
        hub = std::make_shared<VLMPersonalViewController>();
        show(hub);
        screen = std::make_shared<VLMPersonalInfoViewController>();
        push(screen);
    }
    // Looks in the shared cookie store by name only; the cookie's value and domain are not
    // compared.
    bool hasSessionCookie() {
        const auto cookies = plat::CookieStore::shared()->allCookies();
        return std::any_of(cookies.begin(), cookies.end(), [](const plat::HttpCookie& c) {
            return c.name == sim::WebService::kSessionCookieName;
        });
    }
    // Null when nothing is presented or when what is presented is of another type, which lets
    // sheetTitles() return an empty list instead of failing.
    std::shared_ptr<plat::AlertController> sheet() {
        return std::dynamic_pointer_cast<plat::AlertController>(root->presentedViewController());
    }
    std::vector<std::string> sheetTitles() {
        std::vector<std::string> titles;
        if (auto s = sheet())
            for (const auto& action : s->actions()) titles.push_back(action->title());
        return titles;
    }
    // The assertion leaves only this helper, so the calling test carries on after a missing sheet.
    // A title that matches no action presses nothing. The local pointer keeps the sheet alive
    // while its action dismisses it.
    void pressSheet(const std::string& title) {
        auto s = sheet();
        ASSERT_TRUE(s);
        for (const auto& action : s->actions())
            if (action->title() == title) s->pressAction(action);
        loop().runFor(0.6s);
    }
    // A picture of w x h pixels in the person's pictures folder.
    void putPicture(const std::string& name, int w, int h) {
        std::filesystem::create_directories(plat::Paths::picturesDir());
        // At scale 1.0 a point is one pixel, so w and h are the pixel size of the written file.
        auto image = plat::Image::withColor(plat::Color::rgb(30, 140, 90), {double(w), double(h)}, 1.0);
        ASSERT_TRUE(image->writePNG(plat::Paths::picturesDir() / name));
    }
    // Null unless the presented controller is itself a picker, so callers assert it before use.
    std::shared_ptr<plat::ImagePickerController> picker() {
        return std::dynamic_pointer_cast<plat::ImagePickerController>(root->presentedViewController());
    }

    std::shared_ptr<VLMPersonalViewController> hub;
    std::shared_ptr<VLMPersonalInfoViewController> screen;
};

TEST_F(MyAccountTest, RowsShowTheProfile) {
    // The profile is set on the service before the login. The empty nickname must appear as the
    // "not set up" text, while the signature appears as it is.
    service().accounts().setProfile(kPhone, {{"nickName", ""}, {"signature", "慢慢来"}});
    logIn();
    // Set after the login but before opening, because the safety dot is decided when the screen is
    // built.
    VLMSafeMessageManager::sharedInstance().safeMessageSet = VLMSafeMessageState::NotSet;
    open();
    EXPECT_EQ(screen->title(), plat::localized("my_account"));
    EXPECT_EQ(screen->nickNameCell->detailTextLabel()->text(), plat::localized("setup_unfinish"));
    EXPECT_EQ(screen->signatureCell->detailTextLabel()->text(), "慢慢来");
    EXPECT_EQ(screen->detailInfoCell->detailTextLabel()->text(), plat::localized("setup_detail_info"));
    EXPECT_TRUE(screen->safeMessageCell->badgeView);
    // A profile change shows at once; the safety dot stays as it was decided.
    VLMUserManager::sharedManager().currentUser()->userInfo.nickName = plat::Json("小河");
    // Changed before the refresh on purpose: a refresh that decided the dot again would remove it.
    VLMSafeMessageManager::sharedInstance().safeMessageSet = VLMSafeMessageState::Set;
    // The new nickname is expected on the very next line, without running the loop, so the rows
    // must be updated within this call.
    VLMUserManager::sharedManager().updateCurrentUserInformationToCache();
    EXPECT_EQ(screen->nickNameCell->detailTextLabel()->text(), "小河");
    EXPECT_TRUE(screen->safeMessageCell->badgeView);
}

TEST_F(MyAccountTest, EveryRowButTheAvatarIs44PointsHigh) {
    logIn();
    open();
    struct Case {
        int section, row;
        double height;
    };
    // The avatar row is compared with its own cell's height, so no number is fixed for it; the
    // other six must be exactly 44.
    const Case cases[] = {{0, 0, screen->headCell->frame().height()},
                          {1, 0, 44},
                          {1, 1, 44},
                          {1, 2, 44},
                          {2, 0, 44},
                          {2, 1, 44},
                          {3, 0, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "," << c.row);
        EXPECT_EQ(
            screen->heightForRowAtIndexPath(*screen->tableView, plat::IndexPath::forRow(c.row, c.section)),
            c.height);
    }
    // The logout button lies within its row.
    EXPECT_LE(screen->logoutCell->logoutButton->frame().maxY(), 44);
}

// Each refresh starts from the placeholder, which stays when the avatar cannot be loaded.
TEST_F(MyAccountTest, TheAvatarLoadsOverThePlaceholderThatAFailureLeaves) {
    logIn();
    service().serveError("GET", "api/account/avatar", "没有头像", 404);
    open();
    // Reads the image anew at each call, since refreshes replace it.
    const auto shown = [&] { return screen->headCell->headImageView->image(); };
    EXPECT_EQ(shown()->name(), "icon_default_user_head.jpg");
    // First the request must have gone out, then settle() gives its failure time to be handled.
    // Otherwise the placeholder could be seen merely because no answer had come yet.
    waitFor([&] { return !sim().journal().matching("GET", "/api/account/avatar").empty(); });
    settle();
    EXPECT_EQ(shown()->name(), "icon_default_user_head.jpg");
    // A picture shown meanwhile gives way to the placeholder at the next refresh.
    screen->headCell->setHeadImage(plat::Image::withColor(plat::Color::rgb(30, 140, 90), {8, 8}, 1.0));
    VLMUserManager::sharedManager().updateCurrentUserInformationToCache();
    // Checked at once, before the loop runs, so it is the refresh itself that puts the placeholder
    // back and not the second failed load.
    EXPECT_EQ(shown()->name(), "icon_default_user_head.jpg");
    settle();
    EXPECT_EQ(shown()->name(), "icon_default_user_head.jpg");
}

TEST_F(MyAccountTest, RowsOpenTheirScreens) {
    logIn();
    open();
    // Exactly one of the two names is filled in each case and decides which way of opening is
    // checked and undone.
    struct Case {
        int section, row;
        std::string presented;  // empty: pushed
        std::string pushed;
    };
    const Case cases[] = {{1, 0, "VLMNickNameSettingViewController", ""},
                          {1, 1, "VLMSignatureSettingViewController", ""},
                          {1, 2, "", "VLMPersonalDetailInfoViewController"},
                          {2, 0, "VLMModifyPasswordViewController", ""},
                          {2, 1, "VLMSafeMessageViewController", ""}};
    // Lays the table out first so that there are visible cells for the starting check.
    screen->tableView->layoutIfNeeded();
    for (const auto& cell : screen->tableView->visibleCells()) EXPECT_FALSE(showsSelected(*cell));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presented + c.pushed);
        tapRow(*screen->tableView, c.section, c.row);
        if (!c.presented.empty()) {
            auto presented = presentedRoot<plat::ViewController>(root);
            ASSERT_TRUE(presented);
            EXPECT_EQ(presented->className(), c.presented);
            // The two ways back differ in animation; the wait below covers both.
            root->dismissViewController(false);
        } else {
            EXPECT_EQ(top()->className(), c.pushed);
            navigation->popViewControllerAnimated(true);
        }
        loop().runFor(0.6s);
        // Shown again, the screen has no row left selected.
        EXPECT_FALSE(screen->tableView->indexPathForSelectedRow());
        for (const auto& cell : screen->tableView->visibleCells()) EXPECT_FALSE(showsSelected(*cell));
    }
}

// The logout deletes the stored account; the web-service session, the cached profile and avatar, the
// device flags and the captive portal's login stay as they were.
TEST_F(MyAccountTest, LogoutDeletesOnlyTheStoredAccount) {
    logIn();
    loadDevices();
    VLMSafeMessageManager::sharedInstance().safeMessageSet = VLMSafeMessageState::Set;
    open();
    // An image loaded from the service has an empty name, while the placeholder carries its file
    // name. An empty name therefore means that the avatar has arrived; later tests wait on the
    // same sign.
    waitFor([&] { return screen->headCell->headImageView->image()->name().empty(); });
    // These three checks make sure there is something to lose. Without them, finding the data
    // after the logout would prove nothing. The phone number is the key for both the cached avatar
    // and the stored profile.
    ASSERT_TRUE(plat::ImageCache::sharedImageCache().imageForKey(kPhone, VLMUserManager::kAvatarCacheFormat));
    ASSERT_TRUE(plat::UserDefaults::standard().dictionaryForKey(kPhone));
    ASSERT_TRUE(hasSessionCookie());
    // Whatever the value is, the logout must leave it alone, so it is remembered instead of
    // assumed.
    const bool mainDevice = VLMDeviceManager::sharedInstance().isMainDevice;

    // "cancel" keeps everything.
    tap(*screen->logoutCell->logoutButton);
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message, plat::localized("account_logout_warning"));
    // Button 0 cancels and button 1 confirms.
    pressAlertButton(0);
    EXPECT_TRUE(VLMAccountManager::sharedInstance().accountCanLogin());
    EXPECT_EQ(top(), screen);

    tap(*screen->logoutCell->logoutButton);
    pressAlertButton(1);
    // The account must be gone as soon as the button is pressed, before the screen has finished
    // closing.
    EXPECT_FALSE(VLMAccountManager::sharedInstance().accountCanLogin());
    loop().runFor(0.6s);
    EXPECT_EQ(top(), hub);
    EXPECT_EQ(hub->title(), plat::localized("person_center_no_login"));
    EXPECT_EQ(hub->accountCell->detailTextLabel()->text(), "");

    // Work started by the logout gets time to show before the checks that nothing else was touched
    // and no logout request was sent.
    settle();
    EXPECT_EQ(VLMDeviceManager::sharedInstance().isMainDevice, mainDevice);
    EXPECT_EQ(VLMSafeMessageManager::sharedInstance().safeMessageSet, VLMSafeMessageState::Set);
    EXPECT_TRUE(plat::ImageCache::sharedImageCache().imageForKey(kPhone, VLMUserManager::kAvatarCacheFormat));
    EXPECT_TRUE(plat::UserDefaults::standard().dictionaryForKey(kPhone));
    EXPECT_TRUE(hasSessionCookie());
    EXPECT_TRUE(sim().journal().matching("GET", "/api/account/logout").empty());
    EXPECT_EQ(world().logoffCount(), 0);
}

TEST_F(MyAccountTest, AnotherAccountNeverSeesTheAvatarOfTheFirst) {
    logIn();
    open();
    waitFor([&] { return screen->headCell->headImageView->image()->name().empty(); });
    // The bytes are copied now because the screen is replaced further down.
    const auto first = screen->headCell->headImageView->image()->pngData();
    tap(*screen->logoutCell->logoutButton);
    pressAlertButton(1);
    loop().runFor(0.6s);
    settle();

    service().accounts().addAccount("13700001111", "pw-2");
    // The account must exist on both sides: the service has to accept it, and the app has to hold
    // it as the current one, from which the credential is made below.
    ASSERT_TRUE(
        VLMAccountManager::sharedInstance().saveAccount(VLMAccount("13700001111", "pw-2", std::nullopt, 1)));
    // Empty until the callback runs, so the wait ends on success and on failure alike.
    std::optional<bool> result;
    VLMLoginManager::sharedInstance().doWebserviceLoginWithCredential(
        *VLMAccountManager::sharedInstance().getCurrentEnvironAccount()->makeCredential(),
        [&](bool ok, const std::optional<plat::Error>&) { result = ok; });
    waitFor([&] { return result.has_value(); });
    // A new screen starts without the picture held by the old one, so what it shows comes from the
    // cache or from the service.
    screen = std::make_shared<VLMPersonalInfoViewController>();
    push(screen);
    waitFor([&] { return screen->headCell->headImageView->image()->name().empty(); });
    EXPECT_NE(screen->headCell->headImageView->image()->pngData(), first);
    // The latest avatar request carried a cookie, so it was not sent without a session.
    EXPECT_NE(sim().journal().matching("GET", "/api/account/avatar").back().header("Cookie"), "");
}

TEST_F(MyAccountTest, PickedSquareIsUploadedOverTlsAndTheOldAvatarForgotten) {
    // putPicture writes PNG data whatever the name, so the .txt file is a real picture too. The
    // count of 1 further down shows that the listing leaves it out by its name.
    putPicture("b-wide.png", 300, 200);
    putPicture("a-notes.txt", 1, 1);
    // An avatar the server lets the URL cache keep for an hour, so only dropping it asks again.
    const std::string drawn = plat::Image::withColor(plat::Color::rgb(200, 40, 40), {8, 8}, 1.0)->pngData();
    // Answers with the uploaded picture once there is one and with the 8 x 8 drawing until then,
    // so the size of a loaded image tells which of the two it is. The drawing is captured by
    // value.
    service().serve("GET", "api/account/avatar", [this, drawn](const sim::Request&) {
        const auto uploaded = service().accounts().avatar(kPhone);
        auto answer = sim::Response::text(uploaded ? uploaded->data : drawn, "image/png");
        answer.headers.emplace("Cache-Control", "max-age=3600");
        return answer;
    });
    const auto avatarLoads = [&] { return sim().journal().matching("GET", "/api/account/avatar").size(); };
    logIn();
    open();
    waitFor([&] { return screen->headCell->headImageView->image()->name().empty(); });
    ASSERT_TRUE(plat::ImageCache::sharedImageCache().imageForKey(kPhone, VLMUserManager::kAvatarCacheFormat));
    // The hub and this screen may both have asked before the first answer was kept.
    settle();
    const auto loadsBefore = avatarLoads();

    tapRow(*screen->tableView, 0, 0);
    // The camera is offered without asking whether there is one.
    EXPECT_EQ(sheetTitles(),
              (std::vector<std::string>{plat::localized("cancel"), plat::localized("photo_gallery"),
                                        plat::localized("take_photo")}));
    pressSheet(plat::localized("photo_gallery"));
    auto shown = picker();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->allowsEditing);
    // Only b-wide.png is listed out of the two files in the folder.
    EXPECT_EQ(plat::ImagePickerController::pictureFiles(plat::Paths::picturesDir()).size(), 1u);
    shown->pickFile(plat::Paths::picturesDir() / "b-wide.png");
    loop().runFor(0.6s);
    // The framed square is taken as the person left it.
    auto crop = shown->topViewController();
    // Picking a file pushes the framing step onto the picker's own stack, so the top must differ
    // from the first controller.
    ASSERT_NE(crop, shown->viewControllers().front());
    auto choose = crop->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(choose);
    choose->press();
    loop().runFor(0.6s);
    // The picker has closed and the row already shows the choice before the test waits for the
    // upload.
    EXPECT_FALSE(root->presentedViewController());
    const auto picked = screen->headCell->headImageView->image();
    ASSERT_TRUE(picked);
    // The square takes the shorter side of the picture: 300 x 200 gives 200 x 200.
    EXPECT_EQ(picked->pixelWidth(), 200);
    EXPECT_EQ(picked->pixelHeight(), 200);

    waitFor([&] { return service().accounts().avatar(kPhone).has_value(); });
    const auto upload = sim().journal().matching("PUT", "/api/account/avatar");
    ASSERT_EQ(upload.size(), 1u);
    EXPECT_EQ(upload[0].scheme, "https");
    EXPECT_EQ(service().accounts().avatar(kPhone)->fileName, "avatar.png");
    // A separate wait, because the service stores the picture before the app has handled the
    // answer and dropped its cached copy.
    waitFor([&] {
        return !plat::ImageCache::sharedImageCache().imageForKey(kPhone, VLMUserManager::kAvatarCacheFormat);
    });
    // The next load asks the server and shows what was uploaded.
    plat::ImagePtr loaded;
    VLMUserManager::sharedManager().loadAvatarImage([&](const plat::ImagePtr& image) { loaded = image; });
    waitFor([&] { return loaded != nullptr; });
    // Exactly one more request: neither the image cache nor the URL cache answered in the server's
    // place, although the hour had not passed.
    EXPECT_EQ(avatarLoads(), loadsBefore + 1);
    // 200 pixels wide and not 8, so this is the uploaded square.
    EXPECT_EQ(loaded->pixelWidth(), 200);
}

TEST_F(MyAccountTest, AFailedUploadKeepsThePickedImageAndSaysSo) {
    putPicture("tall.png", 120, 180);
    logIn();
    open();
    // The refusal is in place before anything is picked, so the first upload meets it.
    service().serveError("PUT", "api/account/avatar", "图片太大", 413);
    screen->actionSheetClickedButton(plat::ImagePickerSourceType::PhotoLibrary);
    loop().runFor(0.6s);
    auto shown = picker();
    ASSERT_TRUE(shown);
    const auto picture = plat::Image::fromFile(plat::Paths::picturesDir() / "tall.png");
    // The result holds the original first and the framed square second. The 120 x 180 picture is
    // passed as the square without being cropped, which makes its height easy to recognise below.
    screen->didFinishPickingMedia(*shown, {nullptr, picture});
    waitFor([&] { return !toastTexts().empty(); });
    EXPECT_EQ(toastTexts(), std::vector<std::string>{plat::localized("upload_head_failure")});
    // Still the picked picture: the failure restores neither the placeholder nor the previous
    // avatar.
    EXPECT_EQ(screen->headCell->headImageView->image()->pixelHeight(), 180);
    EXPECT_FALSE(service().accounts().avatar(kPhone));
}

// Only the framed square is sent: a result without one sends nothing and the row shows no picture.
TEST_F(MyAccountTest, AResultWithoutAFramedSquareSendsNothing) {
    putPicture("tall.png", 120, 180);
    logIn();
    open();
    // The avatar must be showing first, so that the missing image below is the effect of the
    // result and not of a load still under way.
    waitFor([&] { return screen->headCell->headImageView->image()->name().empty(); });
    screen->actionSheetClickedButton(plat::ImagePickerSourceType::PhotoLibrary);
    loop().runFor(0.6s);
    auto shown = picker();
    ASSERT_TRUE(shown);
    // The reverse of a normal result: an original, but no framed square.
    screen->didFinishPickingMedia(*shown,
                                  {plat::Image::fromFile(plat::Paths::picturesDir() / "tall.png"), nullptr});
    loop().runFor(0.6s);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(screen->headCell->headImageView->image());
    settle();
    EXPECT_TRUE(sim().journal().matching("PUT", "/api/account/avatar").empty());
}

TEST_F(MyAccountTest, CancellingTheSheetOrThePickerChangesNothing) {
    logIn();
    open();
    tapRow(*screen->tableView, 0, 0);
    pressSheet(plat::localized("cancel"));
    EXPECT_FALSE(root->presentedViewController());
    screen->actionSheetClickedButton(plat::ImagePickerSourceType::PhotoLibrary);
    loop().runFor(0.6s);
    auto shown = picker();
    ASSERT_TRUE(shown);
    // The first controller of the picker has its cancel button on the right; pressing it must
    // close the whole picker.
    shown->viewControllers().front()->navigationItem()->rightBarButtonItem()->press();
    loop().runFor(0.6s);
    EXPECT_FALSE(root->presentedViewController());
    settle();
    EXPECT_TRUE(sim().journal().matching("PUT", "/api/account/avatar").empty());
}

TEST_F(MyAccountTest, OnAPadTheChoiceOpensNothing) {
    logIn();
    open();
    // The idiom belongs to the shared device object, so it is put back before the check; otherwise
    // later tests would run as if on a pad.
    plat::Device::current().setUserInterfaceIdiom(plat::UserInterfaceIdiom::Pad);
    screen->actionSheetClickedButton(plat::ImagePickerSourceType::PhotoLibrary);
    loop().runFor(0.6s);
    plat::Device::current().setUserInterfaceIdiom(plat::UserInterfaceIdiom::Phone);
    EXPECT_FALSE(root->presentedViewController());
}

TEST(ImagePickerTest, SquareCropStaysInsideThePicture) {
    auto wide = plat::Image::withColor(plat::Color::rgb(1, 2, 3), {300, 200}, 1.0);
    // The side is 200, so a square inside the picture can start only at x from 0 to 100 and at y
    // 0. The origin {50, 40} is too low, {250, 0} too far right and {-20, -5} outside at the top
    // left. Each must still give a full square; where it lands is not checked.
    for (const plat::Point origin : {plat::Point{0, 0}, {50, 40}, {250, 0}, {-20, -5}}) {
        auto square = plat::ImagePickerController::squareCrop(*wide, origin);
        EXPECT_EQ(square->pixelWidth(), 200);
        EXPECT_EQ(square->pixelHeight(), 200);
    }
    // No camera is reported here, although the account screen's sheet offers one regardless.
    EXPECT_FALSE(plat::ImagePickerController::isSourceTypeAvailable(plat::ImagePickerSourceType::Camera));
    // A folder that does not exist gives an empty list and not an error.
    EXPECT_TRUE(plat::ImagePickerController::pictureFiles("/nonexistent/folder").empty());
}

}  // namespace
}  // namespace vtest
