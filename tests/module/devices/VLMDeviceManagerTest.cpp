/*
 * Checks device records and the manager that keeps the account's device list, against a simulated
 * service. The fixture seeds four devices and signs in as the main device; the tests then start an
 * operation, drive the event loop until its callback runs, and compare three things that have to
 * agree: the manager's lists, the icon badge and the requests the service received. The badge
 * follows the number of pending devices, and the change notification tells listeners to look
 * again. The manager is a shared instance, so its state carries over between the steps of a test.
 */
#include "module/devices/VLMDeviceManager.h"

#include <gtest/gtest.h>

#include "module/devices/VLMDeviceObject.h"
#include "module/webservice/VLMDeviceTokenManager.h"
#include "platform/system/Application.h"
#include "platform/system/Device.h"
#include "tests/module/webservice/SessionTestSupport.h"
#include "tests/support/WebServiceIdle.h"

namespace vtest {
namespace {

using plat::Json;

// Tests also compare records held by the service with this form, so a field added here has to be
// one the service keeps.
Json device(const std::string& id, const std::string& name, const std::string& status) {
    return {{"id", id}, {"name", name}, {"status", status}, {"os", "iOS"}, {"type", "smartPhone"}};
}

std::vector<std::string> namesOf(const std::vector<VLMDeviceManager::DevicePtr>& list) {
    std::vector<std::string> names;
    // A device without a name shows up as "(none)", so a lost name fails the comparison instead of
    // dereferencing an empty optional.
    for (const auto& d : list) names.push_back(d->name.value_or("(none)"));
    return names;
}

long badge() {
    return plat::ApplicationCore::shared().applicationIconBadgeNumber();
}

TEST(VLMDeviceObjectTest, StatusTextsAndFields) {
    struct Case {
        Json status;
        VLMDeviceStatus expected;
    } cases[] = {
        {"pending", VLMDeviceStatus::Pending},   {"approved", VLMDeviceStatus::Approved},
        {"APPROVED", VLMDeviceStatus::Approved}, {"Denied", VLMDeviceStatus::Denied},
        {"blocked", VLMDeviceStatus::Pending},   {nullptr, VLMDeviceStatus::Pending},
        {42, VLMDeviceStatus::Pending},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.dump());
        Json record = {{"id", "d1"}};
        // The null row leaves the key out altogether, so it tests a missing status rather than a
        // null one.
        if (!c.status.is_null()) record["status"] = c.status;
        EXPECT_EQ(VLMDeviceObject(record).deviceStatus(), c.expected);
    }

    // Values are converted on the way in: the number 7 becomes the id "7" and the text "12.5"
    // becomes the duration 12.5.
    VLMDeviceObject full(Json{{"id", 7},
                              {"mac", "aa:bb"},
                              {"lastLoginSuccess", true},
                              {"lastLoginDuration", "12.5"},
                              {"lastLoginTime", "2016-05-12T08:30:00.250+0000"},
                              {"lastLoginLocation", "凯斯蒙特"}});
    EXPECT_EQ(full.deviceID, "7");
    EXPECT_TRUE(full.lastLoginSuccess);
    EXPECT_DOUBLE_EQ(full.lastLoginDuration, 12.5);
    ASSERT_TRUE(full.lastLoginDate);
    EXPECT_DOUBLE_EQ(full.lastLoginDate->timeIntervalSince1970(), 1463041800.25);
    // Setting the time text also renews the parsed date. A text that is not a date has to clear
    // the old one, or the record would show a date that does not belong to its text.
    full.setLastLoginTime(std::string("yesterday"));
    EXPECT_FALSE(full.lastLoginDate);
    full.setLastLoginTime(std::nullopt);
    EXPECT_EQ(full.lastLoginTime(), std::nullopt);

    // Input that is no dictionary, or no JSON at all, still gives an object; its fields are simply
    // empty.
    EXPECT_EQ(VLMDeviceObject(Json::array({1, 2})).deviceID, std::nullopt);
    EXPECT_EQ(VLMDeviceObject::initWithJSON("{not json").name, std::nullopt);
}

class VLMDeviceManagerTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // The records go in out of order, so the sorted list expected later cannot come from the
        // service's own order. They are seeded before the login, and the manager tests rely on
        // this device being the main one afterwards.
        accounts().setDevices(kPhone, Json::array({device("b", "b", "approved"), device("a", "a", "pending"),
                                                   device("c", "c", "pending"), device("d", "d", "denied")}));
        ASSERT_TRUE(login().result);
        ASSERT_TRUE(manager().isMainDevice);
    }
    VLMDeviceManager& manager() { return VLMDeviceManager::sharedInstance(); }

    bool loadList() {
        std::optional<bool> result;
        manager().updateDeviceList([&](bool ok) { result = ok; });
        // A callback that does not arrive within the limit fails the test, and the helper then
        // returns false.
        EXPECT_TRUE(loop().runUntil([&] { return result.has_value(); }, 10s));
        return result.value_or(false);
    }
    // Runs one device operation to its callback; true on success.
    template <class Start>
    bool run(Start start) {
        // Empty means that neither callback has run yet, which keeps a failure apart from an
        // operation still under way.
        std::optional<bool> ok;
        start([&] { ok = true; }, [&] { ok = false; });
        EXPECT_TRUE(loop().runUntil([&] { return ok.has_value(); }, 10s));
        return ok.value_or(false);
    }
    std::size_t requestsTo(const std::string& method, const std::string& path) {
        return sim().journal().matching(method, path).size();
    }
};

TEST_F(VLMDeviceManagerTest, ListIsSortedSplitAndCountedOnTheBadge) {
    NotificationRecorder recorder({VLM_DEVICES_CHANGED_NOTIFICATION});
    ASSERT_TRUE(loadList());
    // Pending devices come first, then denied, then approved ones, and names decide within a
    // group: a and c are pending, d is denied, b is approved.
    EXPECT_EQ(namesOf(manager().devices), (std::vector<std::string>{"a", "c", "d", "b"}));
    EXPECT_EQ(namesOf(manager().pendingDevices), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(namesOf(manager().deniedDevices), (std::vector<std::string>{"d"}));
    EXPECT_EQ(namesOf(manager().approvedDevices), (std::vector<std::string>{"b"}));
    // These are pointers being compared, so equal contents in a second copy would not be enough.
    EXPECT_EQ(manager().pendingDevices[0], manager().devices[0]);  // the same records
    EXPECT_EQ(badge(), 2);
    EXPECT_EQ(recorder.count(VLM_DEVICES_CHANGED_NOTIFICATION), 1u);
}

TEST_F(VLMDeviceManagerTest, FailedListLoadsKeepTheListAndBadge) {
    ASSERT_TRUE(loadList());
    struct Case {
        const char* name;
        Json answer;
        int status;
        // A refusal with status 403 takes away the main-device role, while the other failures
        // leave it alone. That row stands last because the manager sends no list request once the
        // role is gone.
        bool stillMain;
    } cases[] = {
        {"dictionary answer", Json{{"id", "x"}}, 200, true},
        {"server error", Json{{"message", "busy"}}, 500, true},
        {"not the main device", Json{{"message", "不是主设备"}}, 403, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().serveJson("api/account/devices", c.answer, c.status);
        NotificationRecorder recorder({VLM_DEVICES_CHANGED_NOTIFICATION});
        EXPECT_FALSE(loadList());
        EXPECT_EQ(manager().devices.size(), 4u);
        EXPECT_EQ(badge(), 2);
        EXPECT_EQ(manager().isMainDevice, c.stillMain);
        EXPECT_EQ(recorder.count(VLM_DEVICES_CHANGED_NOTIFICATION), 0u);
    }
    // After the 403 this device is no main device: nothing is sent any more.
    const std::size_t before = requestsTo("GET", "/api/account/devices");
    // The callback still runs and reports failure, so a caller waiting for it is not left hanging.
    EXPECT_FALSE(loadList());
    EXPECT_EQ(requestsTo("GET", "/api/account/devices"), before);
}

TEST_F(VLMDeviceManagerTest, RenameAndStatusChangeReplaceTheRecord) {
    ASSERT_TRUE(loadList());
    NotificationRecorder recorder({VLM_DEVICES_CHANGED_NOTIFICATION});
    VLMDeviceManager::DevicePtr renamed;
    // The callbacks handed in are parameters of this lambda and are gone once it returns, while
    // the manager answers later from the event loop. The inner lambda therefore captures ok by
    // copy; a reference to it would dangle.
    ASSERT_TRUE(run([&](auto ok, auto fail) {
        manager().updateDevice(
            "a", std::string("z-phone"),
            [&, ok](const auto& d) {
                renamed = d;
                ok();
            },
            fail);
    }));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->name, "z-phone");
    // The new name takes effect in the order at once: "z-phone" now sorts behind "c".
    EXPECT_EQ(namesOf(manager().pendingDevices), (std::vector<std::string>{"c", "z-phone"}));
    EXPECT_EQ(sim().journal().last("PUT").formValue("name"), "z-phone");
    EXPECT_EQ(recorder.count(VLM_DEVICES_CHANGED_NOTIFICATION), 1u);

    ASSERT_TRUE(run([&](auto ok, auto fail) {
        manager().setDevice(
            "c", std::string("approved"), [ok](const auto&) { ok(); }, fail);
    }));
    // Approving c moves it from the pending group to the end, behind b, and leaves one pending
    // device for the badge.
    EXPECT_EQ(namesOf(manager().devices), (std::vector<std::string>{"z-phone", "d", "b", "c"}));
    EXPECT_EQ(badge(), 1);
    EXPECT_EQ(sim().journal().last("PUT").path, "/api/account/devices/c/status");

    ASSERT_TRUE(run([&](auto ok, auto fail) {
        manager().setDevice(
            "a", std::string("denied"), [ok](const auto&) { ok(); }, fail);
    }));
    EXPECT_EQ(namesOf(manager().deniedDevices), (std::vector<std::string>{"d", "z-phone"}));
    EXPECT_EQ(badge(), 0);
    // One rename and two status changes make three posts, one for each successful request.
    EXPECT_EQ(recorder.count(VLM_DEVICES_CHANGED_NOTIFICATION), 3u);
    // The service keeps its own order, b, a, c, d, so index 1 is the renamed device and not the
    // second one of the sorted list.
    EXPECT_EQ(accounts().devices(kPhone)[1],
              device("a", "z-phone", "denied"));  // the service holds the changes

    // A device that left the list meanwhile: success and notification all the same.
    service().serveJson("PUT", "api/account/devices/gone/name", device("gone", "x", "approved"));
    ASSERT_TRUE(run([&](auto ok, auto fail) {
        manager().updateDevice(
            "gone", std::nullopt, [ok](const auto&) { ok(); }, fail);
    }));
    EXPECT_EQ(manager().devices.size(), 4u);
    // A missing name is sent as an empty form value, while the log line checked below shows it as
    // (null).
    EXPECT_EQ(sim().journal().last("PUT").formValue("name"), "");
    EXPECT_EQ(recorder.count(VLM_DEVICES_CHANGED_NOTIFICATION), 4u);

    // Each request names in the log the device, and the name or status it sends.
    const std::string log = allLogText();
    for (const char* line : {"updateDevice - update device (a) with name (z-phone)",
                             "setDevice - deviceID : c, status : approved.",
                             "updateDevice - update device (gone) with name ((null))"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(VLMDeviceManagerTest, ServerIdentifiersArePercentEncodedInThePath) {
    accounts().setDevices(kPhone, Json::array({device("a/b c?", "odd", "pending")}));
    ASSERT_TRUE(loadList());
    ASSERT_TRUE(run([&](auto ok, auto fail) {
        manager().updateDevice(
            "a/b c?", std::string("n"), [ok](const auto&) { ok(); }, fail);
    }));
    // Unencoded, the slash would split the id into two path segments and the question mark would
    // begin a query, so the request would reach a different address.
    EXPECT_EQ(sim().journal().last("PUT").path, "/api/account/devices/a%2Fb%20c%3F/name");
    ASSERT_TRUE(run([&](auto ok, auto fail) { manager().deleteDevice("a/b c?", ok, fail); }));
    // The empty list shows that the service decoded the path back to the original id.
    EXPECT_TRUE(accounts().devices(kPhone).empty());
}

TEST_F(VLMDeviceManagerTest, RemovalNotifiesLaterOnlyForPendingDevices) {
    ASSERT_TRUE(loadList());
    struct Case {
        const char* id;
        bool notifies;
        // Two devices are pending at the start. Removing a leaves 1, removing the approved b
        // changes nothing, and removing c leaves 0.
        long badgeAfter;
    } cases[] = {{"a", true, 1}, {"b", false, 1}, {"c", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        NotificationRecorder recorder({VLM_DEVICES_CHANGED_NOTIFICATION});
        ASSERT_TRUE(run([&](auto ok, auto fail) { manager().deleteDevice(c.id, ok, fail); }));
        EXPECT_EQ(badge(), c.badgeAfter);
        EXPECT_EQ(recorder.count(VLM_DEVICES_CHANGED_NOTIFICATION), 0u);
        // The two waits enclose the delay: nothing may be posted up to 1.4 seconds after the
        // callback, and the post must be there by 1.5 seconds. The badge, by contrast, is already
        // right when the callback runs.
        loop().runFor(1.4s);
        EXPECT_EQ(recorder.count(VLM_DEVICES_CHANGED_NOTIFICATION), 0u);
        loop().runFor(0.1s);
        EXPECT_EQ(recorder.count(VLM_DEVICES_CHANGED_NOTIFICATION), c.notifies ? 1u : 0u);
    }
    EXPECT_EQ(namesOf(manager().devices), (std::vector<std::string>{"d"}));
    // The service no longer knows the device: failure, nothing changes.
    EXPECT_FALSE(run([&](auto ok, auto fail) { manager().deleteDevice("a", ok, fail); }));
    EXPECT_EQ(manager().devices.size(), 1u);
}

TEST_F(VLMDeviceManagerTest, BecomingTheMainDeviceWithTheSmsCode) {
    // Another client holds the role on the service and the local flag is cleared, so the change
    // has something to do on both sides.
    accounts().setMainClient(kPhone, "another-phone");
    manager().isMainDevice = false;
    plat::Device::current().setUserInterfaceIdiom(plat::UserInterfaceIdiom::Pad);
    // The explicit length keeps the zero byte inside the token; without it the string would end
    // after two bytes.
    const std::string token("\x01\xab\x00\xff", 4);
    VLMDeviceTokenManager::sharedInstance().setDeviceToken(token);

    std::optional<std::string> message;
    auto change = [&](const std::optional<std::string>& code) {
        // The message of an earlier attempt is dropped first, so a check cannot pass on a leftover
        // text.
        message.reset();
        return run([&](auto ok, auto fail) {
            manager().changeMainDevice(code, ok, [&, fail](const auto& m) {
                message = m;
                fail();
            });
        });
    };
    EXPECT_FALSE(change(std::string("000000")));  // no code was sent yet
    EXPECT_EQ(message, "验证码错误");

    ASSERT_TRUE(run([&](auto ok, auto fail) {
        manager().requestMainDeviceWithSuccess(ok, [fail](const auto&) { fail(); });
    }));
    const auto code = accounts().challenge(kPhone);
    ASSERT_TRUE(code);
    // Leaving the code out still sends a request, with an empty challenge, and the refusal must
    // not touch the role.
    EXPECT_FALSE(change(std::nullopt));
    EXPECT_EQ(sim().journal().last("POST").formValue("challenge"), "");
    EXPECT_FALSE(manager().isMainDevice);

    ASSERT_TRUE(change(code));
    EXPECT_TRUE(manager().isMainDevice);
    // The request is looked up by its path because the token upload is a POST too and may already
    // have followed it.
    const auto request = sim().journal().matching("POST", "/api/account/devices/master/change").back();
    EXPECT_EQ(request.formValue("deviceType"), "tablet");
    EXPECT_EQ(request.formValue("deviceOs"), "iOS");
    EXPECT_EQ(accounts().mainClient(kPhone), deviceId);
    // The token goes up in a request of its own that the success callback does not wait for. It
    // arrives as lower-case hex, with leading zeros and the zero byte kept.
    ASSERT_TRUE(loop().runUntil([&] { return accounts().masterToken(kPhone).has_value(); }, 10s));
    EXPECT_EQ(accounts().masterToken(kPhone), "01ab00ff");
    EXPECT_TRUE(loadList());
}

TEST_F(VLMDeviceManagerTest, MainDeviceChangeWithoutTokenUploadsNothing) {
    ASSERT_TRUE(run([&](auto ok, auto fail) {
        manager().requestMainDeviceWithSuccess(ok, [fail](const auto&) { fail(); });
    }));
    ASSERT_TRUE(run([&](auto ok, auto fail) {
        manager().changeMainDevice(accounts().challenge(kPhone), ok, [fail](const auto&) { fail(); });
    }));
    EXPECT_EQ(sim().journal().last("POST").formValue("deviceType"), "smartPhone");
    // An upload would start after the success callback, so the count means something only once the
    // web service has gone idle.
    ASSERT_TRUE(loop().runUntil([] { return webServiceIdle(); }, 10s));
    EXPECT_EQ(requestsTo("POST", "/api/account/devices/master/token"), 0u);
}

TEST_F(VLMDeviceManagerTest, RequestsWithoutSessionFailWithTheServerMessage) {
    loginManager().doLogoff();
    // Logging off finishes in the background. Until the cookie is gone, the next request could
    // still count as signed in.
    ASSERT_TRUE(loop().runUntil([&] { return service().sessionCookie().empty(); }, 10s));
    std::optional<std::string> message;
    EXPECT_FALSE(run([&](auto ok, auto fail) {
        manager().requestMainDeviceWithSuccess(ok, [&, fail](const auto& m) {
            message = m;
            fail();
        });
    }));
    EXPECT_EQ(message, "请先登录");
}

}  // namespace
}  // namespace vtest
