/*
 * Runs the login screen end to end against a simulated city network, captive portal and web
 * service: a test sets the network and the known accounts, opens the screen, types and taps, then
 * pumps the loop until the answer shows. The effects are checked in the request journal, the
 * account store, the calls to the owner's delegate and the log. Tables of cases cover logins,
 * typed input, password requests and giving up; single tests cover timing, overlapping logins,
 * storage failures and the keyboard. Every test starts with an old account stored, which also
 * fills the phone field.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "module/account/VLMAccount.h"
#include "module/account/VLMAccountManager.h"
#include "module/account/VLMUUIDManager.h"
#include "module/login/VLMLoginManager.h"
#include "module/statistics/VLMStatisticObject.h"
#include "module/statistics/VLMStatisticsManager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/text/Localization.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layer.h"
#include "tests/platform/storage/StorageTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/ui/wifi/WifiScreenFixture.h"
#include "ui/common/Palette.h"

namespace vtest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPhone = "13812340000";
constexpr const char* kPassword = "pw-7731";
constexpr const char* kOldPassword = "pw-old-1";
constexpr const char* kOldToken = "tok-old";

// The account SetUp stores; a test that expects no change to the store compares against it. It
// shares the phone number with the new login and differs in password and token.
const VLMAccount kOldAccount(kPhone, kOldPassword, kOldToken, 1);

class LoginScreenTest : public WifiScreenFixture {
protected:
    void SetUp() override {
        WifiScreenFixture::SetUp();
        // The device identifier is made before any test breaks the keychain.
        ASSERT_TRUE(VLMUUIDManager::sharedInstance().getUUIDString());
        ASSERT_TRUE(VLMAccountManager::sharedInstance().saveAccount(kOldAccount));
    }
    std::optional<VLMAccount> stored() {
        return VLMAccountManager::sharedInstance().getCurrentEnvironAccount();
    }

    // Types the account and presses the login button.
    void logIn(const std::shared_ptr<VLMConnectionViewController>& screen, const std::string& phone,
               const std::string& password) {
        // Clearing comes first because the phone field opens filled with the stored number.
        clearAndType(screen->phoneNumberTextField, phone);
        clearAndType(screen->passwordTextField, password);
        tap(*screen->connectButton);
    }
    // Runs until the information line changes.
    bool waitForAnswer(const std::shared_ptr<VLMConnectionViewController>& screen) {
        // The old text is read here, so call this after the press but before the loop runs. If the
        // answer is already on the screen, or has the same words as before, the wait lasts the
        // full ten seconds and returns false.
        const std::string before = screen->infoLabel->text();
        return loop().runUntil([&] { return screen->infoLabel->text() != before; }, plat::Seconds(10));
    }
};

// The network decides the route of a login: CityPortal goes to the portal first and then to the
// web service, CityOpen and Cellular go straight to the web service, and CityNoAccess sends no
// login at all.
enum class Net { Cellular, CityOpen, CityPortal, CityNoAccess };
enum class Stored { Old, NewWithoutToken, NewWithPortalToken };

struct LoginCase {
    const char* name;
    bool forAuthen;
    Net net;
    bool accountValid;
    bool keychainRefuses;
    // What crosses the wire.
    std::size_t portalLogins, serviceLogins;
    // The authToken field the web service should receive, or nothing if the field is to be
    // missing. A value also implies a portal login that succeeded, which is when the advertisement
    // is fetched.
    std::optional<std::string> tokenSent;
    // What the screen shows once answered.
    std::string info;
    bool infoIsError;
    bool spinnerWhileRunning;
    Stored stored;
    // What the owner's delegate is told, in order; the test also derives success from it.
    std::vector<std::string> heard;
    friend void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.name; }
};

// Read a row as a path: behind the own portal one portal login yields "tok-1", one web service
// login carries it, and the new account is stored with it. A portal refusal ends the chain, hence
// 1 and 0. When the keychain refuses, the login itself still counts as succeeded and the old
// account stays stored.
const LoginCase kLoginCases[] = {
    {"wifi form behind the own portal",
     true,
     Net::CityPortal,
     true,
     false,
     1,
     1,
     "tok-1",
     "登录成功~",
     false,
     true,
     Stored::NewWithPortalToken,
     {"succeeded"}},
    {"general form on an open city network",
     false,
     Net::CityOpen,
     true,
     false,
     0,
     1,
     std::nullopt,
     "登录成功~",
     false,
     true,
     Stored::NewWithoutToken,
     {"succeeded"}},
    {"wifi form off the city networks",
     true,
     Net::Cellular,
     true,
     false,
     0,
     1,
     std::nullopt,
     "登录成功~",
     false,
     false,
     Stored::NewWithoutToken,
     {"succeeded"}},
    {"no access on the city network",
     true,
     Net::CityNoAccess,
     true,
     false,
     0,
     0,
     std::nullopt,
     "无法连接网络",
     true,
     true,
     Stored::Old,
     {"failed"}},
    {"portal refuses the account",
     true,
     Net::CityPortal,
     false,
     false,
     1,
     0,
     std::nullopt,
     "账号或密码错误",
     true,
     true,
     Stored::Old,
     {"failed"}},
    {"web service refuses the account on an open city network",
     false,
     Net::CityOpen,
     false,
     false,
     0,
     1,
     std::nullopt,
     "用户名或密码错误",
     true,
     true,
     Stored::Old,
     {"failed"}},
    {"web service refuses the account off the city networks",
     false,
     Net::Cellular,
     false,
     false,
     0,
     1,
     std::nullopt,
     "用户名或密码错误",
     true,
     false,
     Stored::Old,
     {"failed"}},
    {"keychain refuses the new account",
     true,
     Net::Cellular,
     true,
     true,
     0,
     1,
     std::nullopt,
     "登录成功~",
     false,
     false,
     Stored::Old,
     {"succeeded"}},
    {"keychain refuses behind the portal",
     true,
     Net::CityPortal,
     true,
     true,
     1,
     1,
     "tok-1",
     "登录成功~",
     false,
     true,
     Stored::Old,
     {"succeeded"}},
};

class LoginOutcomes : public LoginScreenTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginOutcomes, ByFormNetworkAndAccount) {
    const LoginCase& c = GetParam();
    const std::string password = kPassword;
    // Both sides know the number in each case; a refusal comes from a different password on file,
    // not from an unknown number.
    world().addAccount(kPhone, c.accountValid ? kPassword : "pw-other");
    service().accounts().addAccount(kPhone, c.accountValid ? kPassword : "pw-other");
    // The first token the own portal hands out, which the web service then takes.
    service().accounts().setAuthToken(kPhone, "tok-1");
    switch (c.net) {
        case Net::Cellular:
            onCellular();
            break;
        case Net::CityOpen:
            onCityWifi();
            world().setNetwork(sim::Network::Open);
            break;
        case Net::CityPortal:
            onCityWifi();
            world().setNetwork(sim::Network::OwnPortal);
            break;
        case Net::CityNoAccess:
            onCityWifi();
            world().setNetwork(sim::Network::NoAccess);
            break;
    }

    auto screen = openLoginScreen(c.forAuthen);
    ASSERT_TRUE(screen);
    // The number comes from the account stored in SetUp, while the stored password is not filled
    // in.
    EXPECT_EQ(screen->phoneNumberTextField->text(), kPhone);
    EXPECT_EQ(screen->passwordTextField->text(), "");
    EXPECT_EQ(screen->infoLabel->text(),
              plat::localized(c.forAuthen ? "login_info_for_wifi_authen" : "login_info_for_general_use"));
    EXPECT_EQ(screen->descriptionLabel->text(),
              plat::localized(c.forAuthen ? "login_desc_for_wifi_authen" : "login_desc_for_general_use"));

    // Held in an optional so that it covers just the part of the test in which the keychain
    // refuses. That part starts after the screen has opened and read the stored number.
    std::optional<ObeyFilePermissions> asUser;
    const fs::path keychain = plat::Paths::keychainDir();
    if (c.keychainRefuses) {
        // Readable, but owned by someone else: the store can neither write it nor make it private.
        asUser.emplace();
        // The mode changes before the owner does, since changing it afterwards would need rights
        // over a directory owned by someone else.
        ASSERT_EQ(::chmod(keychain.c_str(), 0755), 0);
        ASSERT_EQ(::chown(keychain.c_str(), 65534, 65534), 0);
    }
    // The blank and the newline must be trimmed: the request and the stored account are compared
    // with the bare password further down.
    logIn(screen, kPhone, " " + std::string(password) + "\n");
    EXPECT_EQ(screen->activityView != nullptr, c.spinnerWhileRunning);
    EXPECT_EQ(screen->connectButton->isHidden(), c.spinnerWhileRunning);
    ASSERT_TRUE(waitForAnswer(screen));
    // Lets follow-up requests arrive, so that the exact counts below, zeros included, mean
    // something.
    settle();

    EXPECT_EQ(count("POST", "/wispr/login"), c.portalLogins);
    // The advertisement follows a portal login that succeeded, at once.
    EXPECT_EQ(count("GET", "/ads/"), c.tokenSent ? 1u : 0u);
    const auto logins = sim().journal().matching("POST", "/api/account/login");
    ASSERT_EQ(logins.size(), c.serviceLogins);
    if (!logins.empty()) {
        EXPECT_EQ(logins[0].formValue("username"), kPhone);
        EXPECT_EQ(logins[0].formValue("authToken"), c.tokenSent);
        if (!c.tokenSent) {
            EXPECT_EQ(logins[0].formValue("password"), password);
        }
    }

    EXPECT_EQ(screen->infoLabel->text(), c.info);
    EXPECT_EQ(screen->infoLabel->textColor(),
              c.infoIsError ? paletteThemeRedColor() : paletteDarkTextColor());
    EXPECT_FALSE(screen->activityView);
    EXPECT_FALSE(screen->connectButton->isHidden());
    const bool success = c.heard == std::vector<std::string>{"succeeded"};
    // After a success the button stays disabled and dimmed until the screen leaves; after a
    // failure it is ready for another try.
    EXPECT_EQ(screen->connectButton->isEnabled(), !success);
    EXPECT_DOUBLE_EQ(screen->connectButton->alpha(), success ? 0.8 : 1.0);

    if (c.keychainRefuses) {
        // The directory gets its owner back before the store is read below. The log line is the
        // trace of the failure, as the screen reports a plain success.
        ASSERT_EQ(::chown(keychain.c_str(), 0, 0), 0);
        asUser.reset();
        EXPECT_NE(allLogText().find("the account could not be stored, the earlier one is kept"),
                  std::string::npos);
    }
    switch (c.stored) {
        case Stored::Old:
            EXPECT_EQ(stored(), kOldAccount);
            break;
        case Stored::NewWithoutToken:
            EXPECT_EQ(stored(), VLMAccount(kPhone, password, std::nullopt, 1));
            break;
        case Stored::NewWithPortalToken:
            EXPECT_EQ(stored(), VLMAccount(kPhone, password, "tok-1", 1));
            break;
    }

    if (success) {
        // The owner hears of it 1.5 s after the text shows, then the screen slides away.
        EXPECT_TRUE(delegate->heard.empty());
        // 1.45 s is just short of the delay and 1.55 s just past it. At that moment the screen is
        // still up, and half a second later it is gone.
        loop().runFor(plat::Seconds(1.45));
        EXPECT_TRUE(delegate->heard.empty());
        loop().runFor(plat::Seconds(0.1));
        EXPECT_EQ(delegate->heard, c.heard);
        EXPECT_EQ(loginScreen(), screen);
        loop().runFor(plat::Seconds(0.5));
        EXPECT_FALSE(loginScreen());
    } else {
        // A failure is told without the delay, and the screen stays for another attempt.
        EXPECT_EQ(delegate->heard, c.heard);
        loop().runFor(plat::Seconds(2));
        EXPECT_EQ(loginScreen(), screen);
    }
    // Holds for each case, failures included: a new log line that prints the password, the token
    // or the phone number breaks this test.
    const std::string log = allLogText();
    for (const std::string& secret : {std::string(kPassword), std::string("tok-1"), std::string(kPhone)})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginOutcomes, ::testing::ValuesIn(kLoginCases), CaseName());

TEST_F(LoginScreenTest, AStoreThatFailsRemovesNothingOfTheEarlierAccount) {
    // A keychain file that may shrink but not grow: removing the earlier credential would succeed,
    // storing the longer new password fails.
    const VLMAccount earlier(kPhone, "pw-1", kOldToken, 1);
    ASSERT_TRUE(VLMAccountManager::sharedInstance().saveAccount(earlier));
    std::uintmax_t largest = 0;
    // The limit becomes the size of the largest keychain file after the earlier account was saved.
    // The password then grows from 4 to 16 characters, so the new data does not fit under it.
    for (const auto& entry : fs::directory_iterator(plat::Paths::keychainDir()))
        if (entry.path().string().find("keychain.sharing") != std::string::npos)
            largest = std::max(largest, entry.file_size());
    ASSERT_GT(largest, 0u);
    service().accounts().addAccount(kPhone, "pw-much-longer-1");
    auto screen = openLoginScreen(false);
    {
        // The scope lifts the limit before the store is read again, since a file size limit
        // applies to the whole process and not to one file.
        FileSizeLimit limit(static_cast<rlim_t>(largest));
        logIn(screen, kPhone, "pw-much-longer-1");
        ASSERT_TRUE(waitForAnswer(screen));
    }
    EXPECT_EQ(screen->infoLabel->text(), "登录成功~");
    EXPECT_EQ(stored(), earlier);
    // A fresh manager reads the store anew, so the match cannot come from something the shared
    // instance remembers.
    VLMAccountManager reread;
    EXPECT_EQ(reread.getCurrentEnvironAccount(), earlier);
}

// The personal centre refreshes when it hears the outcome of a login and reads the stored account
// then: the account has to be there already.
TEST_F(LoginScreenTest, TheLoginOutcomeIsPostedOnceTheAccountIsStored) {
    // With the account from SetUp gone, whatever the handler finds in the store must come from
    // this login; storing after posting would record an empty value.
    VLMAccountManager::sharedInstance().deleteAccount();
    ASSERT_FALSE(VLMAccountManager::sharedInstance().accountCanLogin());
    service().accounts().addAccount(kPhone, kPassword);
    std::vector<std::optional<VLMAccount>> heardWith;
    auto observation = plat::NotificationCenter::defaultCenter().addObserver(
        VLM_WS_AUTH_RESULT_NOTIFICATION, [&](const plat::Notification&) { heardWith.push_back(stored()); });
    auto screen = openLoginScreen(false);
    logIn(screen, kPhone, kPassword);
    ASSERT_TRUE(waitForAnswer(screen));
    EXPECT_EQ(screen->infoLabel->text(), "登录成功~");
    ASSERT_EQ(heardWith.size(), 1u);
    EXPECT_EQ(heardWith[0], VLMAccount(kPhone, kPassword, std::nullopt, 1));
}

struct TypedCase {
    const char* name;
    std::string phone, password;
    std::optional<std::string> error;  // nothing: the login is sent
    friend void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }
};

// Length counts after trimming: "1381234000 " has eleven characters but ten remain, and the short
// password shrinks from six to three. Eleven letters are sent, as the login check does not ask for
// digits.
const TypedCase kTypedCases[] = {
    {"ten digits and a blank", "1381234000 ", kPassword, "请输入正确的手机号"},
    {"number in ideographic spaces", "\u3000" + std::string(kPhone) + "\u3000", kPassword, std::nullopt},
    {"three characters and blanks", kPhone, "abc  \u00a0", "请输入正确的密码"},
    {"eleven letters pass the login check", "abcdefghijk", kPassword, std::nullopt},
};

class TypedAccount : public LoginScreenTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedAccount, IsCheckedAfterTrimmingUnicodeBlanks) {
    const TypedCase& c = GetParam();
    auto screen = openLoginScreen(false);
    logIn(screen, c.phone, c.password);
    // A rejected input is answered within the press itself, so the message can be read before the
    // loop runs. The settle then gives a wrongly sent request time to show up in the count.
    if (c.error) {
        EXPECT_EQ(screen->infoLabel->text(), *c.error);
        EXPECT_EQ(screen->infoLabel->textColor(), paletteThemeRedColor());
        settle();
        EXPECT_EQ(count("POST", "/api/account/login"), 0u);
        return;
    }
    ASSERT_TRUE(waitForAnswer(screen));
    const auto logins = sim().journal().matching("POST", "/api/account/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].formValue("username"), VLMAccountManager::trimmedText(c.phone));
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedAccount, ::testing::ValuesIn(kTypedCases), CaseName());

TEST_F(LoginScreenTest, ASecondLoginWhileOneRunsIsNotSent) {
    // The slow route holds the answer until releaseWaits, which keeps the first login running for
    // as long as the test needs.
    service().serveSlow("POST", "api/account/login");
    auto screen = openLoginScreen(false);
    logIn(screen, kPhone, kPassword);
    ASSERT_TRUE(loop().runUntil([&] { return count("POST", "/api/account/login") == 1; }, plat::Seconds(10)));
    // Off the city networks the button stays and no spinner shows.
    EXPECT_FALSE(screen->connectButton->isHidden());
    EXPECT_FALSE(screen->activityView);
    tap(*screen->connectButton);
    EXPECT_EQ(screen->infoLabel->text(), "系统状态错误，请稍后重试");
    EXPECT_EQ(screen->infoLabel->textColor(), paletteThemeRedColor());
    // This refusal shows on the screen alone; the owner hears nothing while the first login is
    // still undecided.
    EXPECT_TRUE(delegate->heard.empty());
    EXPECT_EQ(stored(), kOldAccount);
    // A second login sent by the press would be answered at once and counted once all is done.
    service().serveError("POST", "api/account/login", "busy");
    sim().releaseWaits();
    settle();
    EXPECT_EQ(count("POST", "/api/account/login"), 1u);
}

TEST_F(LoginScreenTest, CaptiveLoginRefusedWhileAnotherRuns) {
    onCityWifi();
    world().setNetwork(sim::Network::OwnPortal);
    world().addAccount(kPhone, kPassword);
    // Replaces the portal's login with one that hangs until released, for an hour at most, and
    // then answers 503. The login started below therefore keeps the authenticator busy while the
    // screen tries its own.
    sim().route("*", "POST", "/wispr/login", [this](const sim::Request&) {
        sim().waitUnlessStopped(std::chrono::hours(1));
        return sim::Response::text("", "text/plain", 503);
    });
    auto credential = kOldAccount.makeCredential();
    // Starts a portal login past the screen, with the old account. It has to be accepted, or the
    // screen would have nothing to collide with.
    ASSERT_TRUE(VLMCaptiveAuthenticator::sharedInstance().doCaptiveAuthenticationWithCredential(
        *credential, world().ownRedirectionURL(), [](const plat::Expected<VLMAuthResultInfo>&) {}));
    auto screen = openLoginScreen(true);
    logIn(screen, kPhone, kPassword);
    ASSERT_TRUE(waitForAnswer(screen));
    EXPECT_EQ(screen->infoLabel->text(), "系统状态错误，请稍后重试");
    EXPECT_FALSE(screen->activityView);
    EXPECT_FALSE(screen->connectButton->isHidden());
    // Unlike a second press on the same screen, this refusal ends the screen's own login, so the
    // owner is told of a failure.
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"failed"}));
    // The single request is the one started by hand; the screen's attempt adds none.
    ASSERT_TRUE(loop().runUntil([&] { return count("POST", "/wispr/login") == 1; }, plat::Seconds(10)));
    sim().releaseWaits();
    settle();
    EXPECT_EQ(count("POST", "/api/account/login"), 0u);
}

TEST_F(LoginScreenTest, ResultsArrivingAfterTheScreenIsGoneAreDropped) {
    service().serveSlow("POST", "api/account/login");
    service().accounts().addAccount(kPhone, kPassword);
    {
        // The block drops the test's own reference to the screen while the request is held, and
        // the half second lets the screen slide out before the answer comes.
        auto screen = openLoginScreen(false);
        logIn(screen, kPhone, kPassword);
        VLMAuthenticationCoordinator::sharedInstance().dismissConnectionViewController();
        loop().runFor(plat::Seconds(0.5));
    }
    EXPECT_FALSE(loginScreen());
    ASSERT_TRUE(loop().runUntil([&] { return count("POST", "/api/account/login") == 1; }, plat::Seconds(10)));
    sim().releaseWaits();
    // No screen text is left to wait for, so the manager's status is polled instead. Although the
    // service has the typed password on file, the old account must stay stored.
    ASSERT_TRUE(
        loop().runUntil([&] { return VLMLoginManager::sharedInstance().wsStatus == 2; }, plat::Seconds(10)));
    settle();
    EXPECT_EQ(stored(), kOldAccount);
    EXPECT_TRUE(delegate->heard.empty());
}

struct PasswordCase {
    const char* name;
    Net net;
    std::string phone;
    bool serviceRefuses;
    // Expectations: the request, the message, the countdown.
    const char* path;  // nullptr: nothing sent
    std::string message;
    // True on the city networks, portal or open: the button then counts down before it can be
    // pressed again.
    bool countdown;
    std::string numberSent;
    friend void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }
};

// The confirmation the person reads once the password is on its way.
constexpr const char* kSent = "密码已通过短信发送，请注意查收";

// The check is stricter than at login: the number in blanks and the eleven letters are accepted
// there but refused here, without a request. When the web service refuses, its own words appear in
// the toast.
const PasswordCase kPasswordCases[] = {
    {"off the city networks by the web service", Net::Cellular, kPhone, false, "/api/account/getPassword",
     kSent, false, kPhone},
    {"web service refuses", Net::Cellular, kPhone, true, "/api/account/getPassword", "号码未开通", false,
     kPhone},
    {"behind the own portal by the portal", Net::CityPortal, kPhone, false, "/wispr/getpwd", kSent, true,
     kPhone},
    {"open city network by the web service", Net::CityOpen, kPhone, false, "/api/account/getPassword", kSent,
     true, kPhone},
    // The number is checked and sent as typed.
    {"number in blanks", Net::Cellular, "\u3000" + std::string(kPhone) + " ", false, nullptr, "", false, ""},
    {"ten digits and a blank", Net::Cellular, "1381234000 ", false, nullptr, "", false, ""},
    {"ten digits and a letter", Net::Cellular, "1381234000a", false, nullptr, "", false, ""},
    {"eleven letters", Net::Cellular, "abcdefghijk", false, nullptr, "", false, ""},
};

class PasswordRequest : public LoginScreenTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordRequest, ByNetworkWithAndWithoutCountdown) {
    const PasswordCase& c = GetParam();
    if (c.net != Net::Cellular) {
        onCityWifi();
        // Treats anything but the portal as the open network, so a row with CityNoAccess would
        // need a branch of its own.
        world().setNetwork(c.net == Net::CityPortal ? sim::Network::OwnPortal : sim::Network::Open);
    }
    if (c.serviceRefuses) service().serveError("POST", "api/account/getPassword", "号码未开通");
    auto screen = openLoginScreen(true);
    clearAndType(screen->phoneNumberTextField, c.phone);
    tap(*screen->getPasswordButton);
    if (!c.path) {
        EXPECT_EQ(screen->infoLabel->text(), "请输入正确的手机号");
        EXPECT_EQ(screen->infoLabel->textColor(), paletteThemeRedColor());
        EXPECT_FALSE(screen->textMessageInfoView);
        return;
    }
    // Kept in a local because the screen lets go of the overlay once it closes.
    auto overlay = screen->textMessageInfoView;
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->phoneLabel->text(), c.numberSent);
    // Half a second covers the slide-in; after it the card has equal space above and below.
    loop().runFor(plat::Seconds(0.5));
    const auto card = overlay->containerView->frame();
    EXPECT_DOUBLE_EQ(card.y(), (overlay->bounds().height() - card.height()) / 2);
    tap(*overlay->confirmButton);
    if (c.countdown) {
        EXPECT_FALSE(screen->getPasswordButton->isEnabled());
        // Read straight after the tap: the count starts with the confirmation and does not wait
        // for the server.
        EXPECT_EQ(screen->getPasswordButton->currentTitle(), "15秒后重试");
    } else {
        EXPECT_TRUE(screen->getPasswordButton->isEnabled());
    }
    ASSERT_TRUE(loop().runUntil([&] { return !toastTexts().empty(); }, plat::Seconds(10)));
    EXPECT_EQ(toastTexts(), std::vector<std::string>{c.message});
    const auto requests = sim().journal().matching("POST", c.path);
    ASSERT_EQ(requests.size(), 1u);
    // The two endpoints spell the field differently, with a capital U at the portal.
    EXPECT_EQ(requests[0].formValue(std::string(c.path) == "/wispr/getpwd" ? "UserName" : "userName"),
              c.numberSent);
    ASSERT_TRUE(VLMStatisticsManager::sharedManager().statisticObject);
    auto logs = VLMStatisticsManager::sharedManager().statisticObject->logs;
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]->type, "getPassword");
    EXPECT_EQ(logs[0]->successful, !c.serviceRefuses);

    if (c.countdown) {
        // The label shows 15 at the tap, 14 after one second and 2 after thirteen. The next second
        // frees the button, so it is blocked for about 14 seconds and a 1 is not shown.
        loop().runFor(plat::Seconds(1));
        EXPECT_FALSE(screen->textMessageInfoView);
        EXPECT_EQ(screen->getPasswordButton->currentTitle(), "14秒后重试");
        loop().runFor(plat::Seconds(12));
        EXPECT_EQ(screen->getPasswordButton->currentTitle(), "2秒后重试");
        EXPECT_FALSE(screen->getPasswordButton->isEnabled());
        loop().runFor(plat::Seconds(1));
        EXPECT_TRUE(screen->getPasswordButton->isEnabled());
    } else {
        // Matches the 1 + 12 + 1 = 14 seconds of the other branch, enough for the toast to have
        // gone in both.
        loop().runFor(plat::Seconds(14));
    }
    EXPECT_TRUE(screen->getPasswordButton->isEnabled());
    EXPECT_EQ(screen->getPasswordButton->currentTitle(), plat::localized("get_password"));
    EXPECT_TRUE(toastTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PasswordRequest, ::testing::ValuesIn(kPasswordCases), CaseName());

TEST_F(LoginScreenTest, ReturningFromTheOverlaySendsNothingAndRecordsNoEvent) {
    auto screen = openLoginScreen(true);
    // Nothing is typed: the stored number already fills the field and passes the check.
    tap(*screen->getPasswordButton);
    loop().runFor(plat::Seconds(0.5));
    auto overlay = screen->textMessageInfoView;
    ASSERT_TRUE(overlay);
    tap(*overlay->returnButton);
    loop().runFor(plat::Seconds(0.5));
    EXPECT_FALSE(screen->textMessageInfoView);
    EXPECT_FALSE(overlay->superview());
    settle();
    EXPECT_EQ(count("POST", "/api/account/getPassword"), 0u);
    const auto stats = VLMStatisticsManager::sharedManager().statisticObject;
    // The object may not exist when nothing was recorded, so both forms mean no event.
    EXPECT_TRUE(!stats || stats->logs.empty());
}

// The card slides out without a guard of its own against touches.
TEST_F(LoginScreenTest, TheOverlayOnItsWayOutKeepsTakingTouches) {
    auto screen = openLoginScreen(true);
    clearAndType(screen->phoneNumberTextField, kPhone);
    tap(*screen->getPasswordButton);
    loop().runFor(plat::Seconds(0.5));
    auto overlay = screen->textMessageInfoView;
    ASSERT_TRUE(overlay);
    tap(*overlay->returnButton);
    // 0.2 s falls inside the slide-out; by 0.6 s the overlay has left the view tree and the screen
    // has dropped it.
    loop().runFor(plat::Seconds(0.2));
    ASSERT_TRUE(overlay->superview());
    EXPECT_TRUE(overlay->userInteractionEnabled);
    loop().runFor(plat::Seconds(0.4));
    EXPECT_FALSE(overlay->superview());
    EXPECT_FALSE(screen->textMessageInfoView);
}

struct FormCase {
    const char* name;
    bool forAuthen;
    friend void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }
};

class GivingUp : public LoginScreenTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(GivingUp, AsksFirstThenTellsTheOwner) {
    const bool forAuthen = GetParam().forAuthen;
    auto screen = openLoginScreen(forAuthen);
    tap(*screen->cancelButton);
    auto alert = alertOf(root);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "提示");
    EXPECT_EQ(alert->message(), forAuthen ? "Velmora WiFi需要登录才能使用，确定不登录吗？"
                                          : "需要登录才能使用相关功能，确定不登录吗？");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "取消");
    EXPECT_EQ(alert->actions()[0]->style(), plat::AlertActionStyle::Cancel);
    EXPECT_EQ(alert->actions()[1]->title(), "确定");
    // Answering with cancel leaves everything as it was, and the next press on the screen's cancel
    // button asks the same question again.
    alert->pressAction(alert->actions()[0]);
    loop().runFor(plat::Seconds(0.5));
    EXPECT_TRUE(delegate->heard.empty());
    EXPECT_EQ(loginScreen(), screen);

    tap(*screen->cancelButton);
    alert = alertOf(root);
    ASSERT_TRUE(alert);
    alert->pressAction(alert->actions()[1]);
    loop().runFor(plat::Seconds(0.3));
    // The owner is told within 0.3 s of the answer. By 0.8 s the view is detached, even though the
    // test still holds the controller.
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"gave up"});
    loop().runFor(plat::Seconds(0.5));
    EXPECT_FALSE(loginScreen());
    EXPECT_FALSE(screen->view()->superview());
}

INSTANTIATE_TEST_SUITE_P(Forms, GivingUp,
                         ::testing::Values(FormCase{"wifi form", true}, FormCase{"general form", false}),
                         CaseName());

TEST_F(LoginScreenTest, CoordinatorSlidesOneScreenUpAndDown) {
    auto& coordinator = VLMAuthenticationCoordinator::sharedInstance();
    // The second argument arrives as forAuthen and the third as the delegate, which the screen
    // holds weakly.
    ASSERT_TRUE(coordinator.showConnectionViewControllerForPasswordChange(false, true, delegate));
    auto screen = loginScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->forAuthen);
    EXPECT_EQ(screen->delegate.lock(), delegate);
    const plat::Rect bounds = root->view()->bounds();
    loop().runFor(plat::Seconds(0.2));
    const auto midway = screen->view()->layer()->presentationValue("position");
    ASSERT_TRUE(midway);
    // At rest the layer's position is the centre of the screen, at half the height; a greater
    // value 0.2 s in means the view is still coming up from below.
    EXPECT_GT(std::get<plat::Point>(*midway).y, bounds.height() / 2);
    loop().runFor(plat::Seconds(0.3));
    EXPECT_EQ(screen->view()->frame(), bounds);
    EXPECT_FALSE(coordinator.showConnectionViewControllerForPasswordChange(true, false, nullptr));
    EXPECT_EQ(root->childViewControllers().size(), 1u);

    coordinator.dismissConnectionViewController();
    loop().runFor(plat::Seconds(0.3));
    // The screen counts as present until its slide has ended, between 0.3 and 0.5 s after the
    // dismissal.
    EXPECT_EQ(loginScreen(), screen);
    loop().runFor(plat::Seconds(0.2));
    EXPECT_FALSE(loginScreen());
    EXPECT_TRUE(root->childViewControllers().empty());
    coordinator.dismissConnectionViewController();  // none left: nothing happens

    // A window whose root the application's test does not accept is not the main window.
    coordinator.setScreens(
        std::make_shared<RootAuthenticationScreens>([](const plat::ViewController&) { return false; }));
    // The call answers true although no screen appears, so its result does not prove that one is
    // shown.
    EXPECT_TRUE(coordinator.showConnectionViewControllerForPasswordChange(false, true, nullptr));
    EXPECT_FALSE(loginScreen());
}

TEST_F(LoginScreenTest, PasswordChangeFocusesThePasswordOnce) {
    auto screen = openLoginScreen(false, true);
    EXPECT_TRUE(screen->passwordTextField->isFirstResponder());
    // The first appearance uses the flag up; the simulated second one must leave the focus alone,
    // or the keyboard would come up again whenever the view returns.
    EXPECT_FALSE(screen->passwordChange);
    screen->passwordTextField->resignFirstResponder();
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    EXPECT_FALSE(screen->passwordTextField->isFirstResponder());
}

TEST_F(LoginScreenTest, KeyboardMovesTheViewOnlyWhenItCoversTheButton) {
    auto screen = openLoginScreen(true);
    tap(*screen->phoneNumberTextField);
    ASSERT_TRUE(plat::Keyboard::shared().isVisible());
    loop().runFor(plat::Seconds(0.5));
    // The standard keyboard leaves the button free.
    EXPECT_EQ(screen->view()->frame().y(), 0);

    // Imitates the system's keyboard notice: a keyboard of the given height at the bottom of a 375
    // by 667 window.
    auto post = [](const char* name, double height) {
        plat::NotificationCenter::defaultCenter().post(
            name, plat::Json{{plat::kKeyboardFrameEndUserInfoKey,
                              plat::rectToJson({0, 667 - height, 375, height})}});
    };
    const plat::Rect button = screen->connectButton->frame();
    // How far the view must rise for 10 points to remain between button and keyboard. A keyboard
    // 400 high starts at y 267, so a button ending at 300 would need 300 + 10 - 267 = 43.
    const double reach = 400 + button.y() + button.height() + 10 - 667;
    post(plat::kKeyboardWillShowNotification, 400);
    loop().runFor(plat::Seconds(0.5));
    EXPECT_DOUBLE_EQ(screen->view()->frame().y(), -reach);
    post(plat::kKeyboardWillShowNotification, 450);
    loop().runFor(plat::Seconds(0.5));
    // A further notice while the view is already raised does not move it again, although the
    // keyboard is now 50 higher.
    EXPECT_DOUBLE_EQ(screen->view()->frame().y(), -reach);
    post(plat::kKeyboardWillHideNotification, 0);
    loop().runFor(plat::Seconds(0.5));
    EXPECT_EQ(screen->view()->frame().y(), 0);

    // Typing goes into the field with the focus; the return key gives the focus up.
    type(screen->passwordTextField, "abcd");
    EXPECT_EQ(screen->passwordTextField->text(), "abcd");
    // The field displays one bullet per character, while text() still returns what was typed.
    EXPECT_EQ(screen->passwordTextField->displayedText(), "••••");
    input.key(plat::DesktopInput::Key::Return);
    EXPECT_FALSE(screen->passwordTextField->isFirstResponder());
}

}  // namespace
}  // namespace vtest
