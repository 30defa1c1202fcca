/*
 * Checks the signed-in user's profile, password, avatar and safety message against a simulated
 * service. A profile answer travels from the service into the current user and on into a defaults
 * entry named by the phone number, from which a later user object is filled again; edits take the
 * opposite way. The safety message has its own manager, which keeps a three-valued state and posts
 * a notification when it learns an answer. The tests sign in first, wait for the login's own
 * profile fetch, and then drive the event loop until a callback or a change on the service shows
 * the end of an operation.
 */
#include "module/devices/VLMUserManager.h"

#include <gtest/gtest.h>

#include "module/devices/VLMSafeMessageManager.h"
#include "module/devices/VLMUser.h"
#include "module/devices/VLMUserInfoObject.h"
#include "module/webservice/VLMWebserviceErrors.h"
#include "platform/graphics/Image.h"
#include "platform/storage/UserDefaults.h"
#include "tests/module/webservice/SessionTestSupport.h"
#include "tools/sim/AccountService.h"

namespace vtest {
namespace {

using plat::Json;

constexpr const char* kSafetyMessage = "我的安全口令-蓝色鲸鱼";
constexpr const char* kNewPassword = "new-pw-4417";

// Fields hold the JSON as it came, even of an unexpected kind such as the array for nickName. A
// null that was sent stays a null, a key that was not sent stays empty, and the key "unknown" is
// dropped, so writing the object out again gives back just the recognised keys.
TEST(VLMUserInfoObjectTest, KeepsValuesAsSentAndOnlyPresentKeys) {
    const Json answer = {{"userName", "u"},
                         {"age", 31},
                         {"gender", nullptr},
                         {"salary", 5000.5},
                         {"nickName", Json::array({1})},
                         {"unknown", "x"}};
    auto info = VLMUserInfoObject::initWithJSONData(answer);
    EXPECT_EQ(info.age, Json(31));
    EXPECT_EQ(info.gender, Json(nullptr));
    EXPECT_EQ(info.email, std::nullopt);
    EXPECT_EQ(info.toDictionary(), (Json{{"userName", "u"},
                                         {"gender", nullptr},
                                         {"age", 31},
                                         {"salary", 5000.5},
                                         {"nickName", Json::array({1})}}));
    EXPECT_EQ(Json::parse(info.toJSON()), info.toDictionary());
    EXPECT_NE(info.description().find("Age : 31"), std::string::npos);
    // A value of another kind, null or broken text gives an object equal to a fresh one, so
    // callers need no separate error path.
    for (const Json& notObject : {Json::array({1}), Json("text"), Json()})
        EXPECT_EQ(VLMUserInfoObject::initWithJSONData(notObject), VLMUserInfoObject());
    EXPECT_EQ(VLMUserInfoObject::initWithJSON("{broken"), VLMUserInfoObject());
}

class VLMUserManagerTest : public SessionFixture {
protected:
    std::vector<std::string> secrets() const override {
        // The list from the base fixture is extended, not replaced, so its own entries remain.
        auto list = SessionFixture::secrets();
        list.push_back(kSafetyMessage);
        list.push_back(kNewPassword);
        return list;
    }
    VLMUserManager& users() { return VLMUserManager::sharedManager(); }
    VLMSafeMessageManager& safety() { return VLMSafeMessageManager::sharedInstance(); }

    bool fetchProfile() {
        std::optional<bool> ok;
        // The two callbacks write opposite values, and an empty result after the wait means that
        // neither of them ran.
        users().retriveUserInfomationWithSuccess([&] { ok = true; }, [&] { ok = false; });
        EXPECT_TRUE(loop().runUntil([&] { return ok.has_value(); }, 10s));
        return ok.value_or(false);
    }
    // Signs in and lets the login's own fetch of the profile answer before the test goes on.
    void signIn() {
        // A fatal assertion leaves just this helper, not the test that called it. That is why
        // callers wrap signIn in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(login().result);
        settle();
    }
    std::optional<Json> cacheEntry() { return plat::UserDefaults::standard().dictionaryForKey(kPhone); }
};

TEST_F(VLMUserManagerTest, ProfileAnswerReplacesTheProfileAndIsCached) {
    auto user = users().currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->phoneNumber, kPhone);
    EXPECT_EQ(user->userInfo, VLMUserInfoObject());
    EXPECT_FALSE(cacheEntry());  // an empty user is not written

    ASSERT_NO_FATAL_FAILURE(signIn());
    user = users().currentUser();
    // The coming answer has no real name, so this old value must disappear. Were the answer merged
    // into the profile instead of replacing it, the value would still be there.
    user->userInfo.realName = Json("old");
    accounts().setProfile(kPhone, {{"userName", "u1"}, {"nickName", "小雨"}, {"age", nullptr}});
    NotificationRecorder recorder({VLM_USER_INFO_CHANGED_NOTIFICATION});
    ASSERT_TRUE(fetchProfile());
    EXPECT_EQ(users().currentUser()->userInfo.toDictionary(),
              (Json{{"userName", "u1"}, {"age", nullptr}, {"nickName", "小雨"}}));
    EXPECT_EQ(recorder.count(VLM_USER_INFO_CHANGED_NOTIFICATION), 1u);
    auto entry = cacheEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ((*entry)["userInformation"], users().currentUser()->userInfo.toDictionary());
    // The time of the sync is kept as a plain number next to the profile.
    EXPECT_TRUE((*entry)["userInformationSyncDate"].is_number());

    // Survives log-out: the next sign-in with the number shows it before any request.
    loginManager().doLogoff();
    // The reset drops the user object in memory, so the nickname read next has to come from the
    // cached entry.
    users().resetUser();
    EXPECT_EQ(users().currentUser()->userInfo.nickName, Json("小雨"));
}

TEST_F(VLMUserManagerTest, WithoutAccountNothingIsCachedButSuccessRuns) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The local account goes while the session on the service stays, so the request still succeeds
    // but there is no user to receive the answer.
    VLMAccountManager::sharedInstance().deleteAccount();
    users().resetUser();
    EXPECT_FALSE(users().currentUser());
    accounts().setProfile(kPhone, {{"userName", "u1"}});
    const auto before = cacheEntry();  // what the login's own fetch kept
    NotificationRecorder recorder({VLM_USER_INFO_CHANGED_NOTIFICATION});
    EXPECT_TRUE(fetchProfile());
    // Comparing with the earlier entry, rather than expecting none, allows for the one written
    // during sign-in. The new name "u1" must not have reached it.
    EXPECT_EQ(cacheEntry(), before);
    EXPECT_EQ(recorder.count(VLM_USER_INFO_CHANGED_NOTIFICATION), 0u);
}

TEST_F(VLMUserManagerTest, EditsGoToTheServiceAsJsonAndFailuresChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    accounts().setProfile(kPhone, {{"userName", "u1"}, {"email", "a@b.c"}});
    ASSERT_TRUE(fetchProfile());
    // The edit is made directly on the shared user object; caching and sending are separate calls
    // that pick it up from there.
    users().currentUser()->userInfo.signature = Json("晴天");
    users().updateCurrentUserInformationToCache();
    users().updateCurrentUserInformationToServer();
    // The call takes no callback, so the test watches the service until the new field arrives.
    ASSERT_TRUE(loop().runUntil([&] { return accounts().profile(kPhone).contains("signature"); }, 10s));
    const auto put = sim().journal().last("PUT");
    // Searching backwards from position 0 tests for a prefix, so a character set behind the media
    // type is accepted.
    EXPECT_EQ(put.header("Content-Type").rfind("application/json", 0), 0u);
    // The whole profile is sent, including the fields that were not edited.
    EXPECT_EQ(Json::parse(put.body), (Json{{"userName", "u1"}, {"email", "a@b.c"}, {"signature", "晴天"}}));

    service().serveError("PUT", "api/account", "资料错误");
    const auto before = cacheEntry();
    std::optional<bool> ok;
    VLMUserInfoObject edit;
    edit.userName = Json("other");
    users().updateUserInformation(
        edit, [&] { ok = true; }, [&] { ok = false; });
    ASSERT_TRUE(loop().runUntil([&] { return ok.has_value(); }, 10s));
    EXPECT_FALSE(*ok);
    // The edited object was separate from the current user, and a refused update must copy nothing
    // from it into the user or the cache.
    EXPECT_EQ(users().currentUser()->userInfo.userName, Json("u1"));
    EXPECT_EQ(cacheEntry(), before);
}

TEST_F(VLMUserManagerTest, PasswordChange) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    struct Case {
        const char* oldPassword;
        bool succeeds;
        std::optional<std::string> message;
    } cases[] = {{"wrong-one", false, "原密码错误"}, {kPassword, true, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oldPassword);
        std::optional<bool> ok;
        std::optional<std::string> message;
        users().updatePassword(
            c.oldPassword, kNewPassword, [&] { ok = true; },
            [&](const auto& m) {
                ok = false;
                message = m;
            });
        ASSERT_TRUE(loop().runUntil([&] { return ok.has_value(); }, 10s));
        EXPECT_EQ(*ok, c.succeeds);
        EXPECT_EQ(message, c.message);
        const auto request = sim().journal().last("POST");
        EXPECT_EQ(request.scheme, "https");
        // Both passwords are checked as received, for the refused attempt as well as for the
        // accepted one.
        EXPECT_EQ(request.formValue("oldpassword"), c.oldPassword);
        EXPECT_EQ(request.formValue("password"), kNewPassword);
    }
    EXPECT_EQ(accounts().password(kPhone), kNewPassword);
}

TEST_F(VLMUserManagerTest, AvatarUploadSendsOnePngPartOverTls) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto image = plat::Image::withColor(plat::Color{0.2, 0.4, 0.6, 1.0}, {3, 2}, 1.0);
    std::optional<std::string> lastModified;
    bool done = false;
    users().updateAvatarImage(
        image,
        [&](const auto& date) {
            // On success the callback gets the modification date the service reported, as unparsed
            // text.
            lastModified = date;
            done = true;
        },
        [&](const auto&) { done = true; });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    EXPECT_EQ(lastModified, "Mon, 02 Mar 2026 09:00:00 GMT");
    const auto request = sim().journal().last("PUT");
    EXPECT_EQ(request.scheme, "https");
    EXPECT_EQ(request.path, "/api/account/avatar");
    const auto parts = sim::parseMultipart(request);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "image");
    EXPECT_EQ(parts[0].fileName, "avatar.png");
    EXPECT_EQ(parts[0].contentType, "application/octet-stream");
    // The part must hold exactly the PNG bytes of the image, although its declared type is the
    // general octet-stream.
    EXPECT_EQ(parts[0].data, image->pngData());

    service().serveError("PUT", "api/account/avatar", "图片太大", 413);
    std::optional<std::string> message;
    // The flag still holds true from the first upload; without this reset the wait below would end
    // before the second one answered.
    done = false;
    users().updateAvatarImage(
        image, [&](const auto&) { done = true; },
        [&](const auto& m) {
            message = m;
            done = true;
        });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    EXPECT_EQ(message, "图片太大");
}

TEST_F(VLMUserManagerTest, SafetyMessageSetAndChecked) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    NotificationRecorder recorder({VLM_SAFE_MESSAGE_CHANGED_NOTIFICATION});
    // Three results are possible: true or false from the success callback, and empty when the
    // check failed. A false answer and a failure therefore stay distinct in the comparisons below.
    auto check = [&]() -> std::optional<bool> {
        std::optional<bool> flag;
        bool done = false;
        safety().checkSafeMessageSet(
            [&](bool f) {
                flag = f;
                done = true;
            },
            [&] { done = true; });
        EXPECT_TRUE(loop().runUntil([&] { return done; }, 10s));
        return flag;
    };
    EXPECT_EQ(check(), false);
    EXPECT_EQ(safety().safeMessageSet, VLMSafeMessageState::NotSet);

    bool done = false, success = false;
    safety().setSafeMessage(std::string(kSafetyMessage), [&](const auto& answer) {
        success = answer.has_value();
        done = true;
    });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    EXPECT_TRUE(success);
    EXPECT_EQ(safety().safeMessageSet, VLMSafeMessageState::Set);
    EXPECT_EQ(accounts().safetyMessage(kPhone), kSafetyMessage);
    EXPECT_EQ(check(), true);
    // The first check, the update and the second check each posted once, even though the last one
    // found the state unchanged.
    EXPECT_EQ(recorder.count(VLM_SAFE_MESSAGE_CHANGED_NOTIFICATION), 3u);

    // Every shape the check may get back: anything with a boolean value (a JSON boolean, number or
    // text, read by the leading-character rule) sets the state; anything else leaves it unknown.
    struct Case {
        const char* name;
        Json answer;
        int status;
        std::optional<bool> flag;
        VLMSafeMessageState state;
        const char* plainText = nullptr;  // served as text/plain instead of the JSON answer
    } cases[] = {
        {"boolean true", true, 200, true, VLMSafeMessageState::Set},
        {"number 0", 0, 200, false, VLMSafeMessageState::NotSet},
        {"a fraction", 0.5, 200, true, VLMSafeMessageState::Set},
        {"text", "true", 200, true, VLMSafeMessageState::Set},
        {"text with blanks, sign and zeros", " +007", 200, true, VLMSafeMessageState::Set},
        {"text no", "no", 200, false, VLMSafeMessageState::NotSet},
        {"dictionary", Json{{"set", true}}, 200, std::nullopt, VLMSafeMessageState::Unknown},
        {"array", Json::array({true}), 200, std::nullopt, VLMSafeMessageState::Unknown},
        {"null", nullptr, 200, std::nullopt, VLMSafeMessageState::Unknown},
        {"bytes of another media type", nullptr, 200, std::nullopt, VLMSafeMessageState::Unknown, "true"},
        {"error", Json{{"message", "x"}}, 500, std::nullopt, VLMSafeMessageState::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain-text row sends the characters "true", which would count as a boolean in a JSON
        // answer, so its failure comes from the media type alone.
        if (c.plainText)
            service().serve("GET", "api/account/has_personal_message",
                            [text = std::string(c.plainText)](const sim::Request&) {
                                return sim::Response::text(text, "text/plain");
                            });
        else
            service().serveJson("api/account/has_personal_message", c.answer, c.status);
        // Starting from Set shows that a failed check actively puts the state back to Unknown. The
        // count is taken anew because the recorder runs through the whole test.
        safety().safeMessageSet = VLMSafeMessageState::Set;
        const std::size_t posts = recorder.count(VLM_SAFE_MESSAGE_CHANGED_NOTIFICATION);
        EXPECT_EQ(check(), c.flag);
        EXPECT_EQ(safety().safeMessageSet, c.state);
        EXPECT_EQ(recorder.count(VLM_SAFE_MESSAGE_CHANGED_NOTIFICATION), posts + (c.flag ? 1 : 0));
    }

    // A failed update: callback NO, no post, state kept.
    service().serveError("PUT", "api/account/personal_message", "失败");
    // The state begins as NotSet, so a failed update that wrongly marked the message as set would
    // show.
    safety().safeMessageSet = VLMSafeMessageState::NotSet;
    const std::size_t posts = recorder.count(VLM_SAFE_MESSAGE_CHANGED_NOTIFICATION);
    done = false;
    plat::Error failure;
    safety().setSafeMessage(std::nullopt, [&](const auto& answer) {
        success = answer.has_value();
        if (!answer) failure = answer.error();
        done = true;
    });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    EXPECT_FALSE(success);
    EXPECT_EQ(failure.domain, kVLMWebserviceOtherErrorDomain);
    EXPECT_EQ(failure.localizedFailureReason, "失败");
    // A missing message is sent as an empty form value rather than stopping the request.
    EXPECT_EQ(sim().journal().last("PUT").formValue("message"), "");
    EXPECT_EQ(safety().safeMessageSet, VLMSafeMessageState::NotSet);
    EXPECT_EQ(recorder.count(VLM_SAFE_MESSAGE_CHANGED_NOTIFICATION), posts);
}

}  // namespace
}  // namespace vtest
