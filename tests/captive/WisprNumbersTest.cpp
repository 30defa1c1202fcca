/*
 * Checks how the numbers in WISPr portal replies are read and acted on, in two dialects called own
 * and carrier. One table of texts drives both tests. The first puts each text into a single
 * element of a message and compares the field that comes out. The second serves the text from
 * simulated portals, runs the login and password flows against them, and compares the result codes
 * and whether a login was posted. There the routes must be in place before a flow starts, and only
 * the redirect's or the reply's number varies at a time, so a mismatch points at one step.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "captive/VLMCNETWisprAuthenticationManager.h"
#include "captive/VLMCNETWisprMessages.h"
#include "captive/VLMCustomWisprAuthenticationManager.h"
#include "captive/VLMCustomWisprMessages.h"
#include "tests/captive/CaptiveTestSupport.h"

namespace {

using namespace std::chrono_literals;
using namespace vtest;
using sim::Response;

// Negative, so it cannot be confused with a login code in the table (0, 4, 5 or 7).
constexpr int kGoesOn = -1;  // the step does not stop the flow: the login is posted

// Every number either dialect reads from a portal: the element's text (nothing: the element is
// missing, and the field keeps its default) read as leading blanks and a sign, then decimal digits.
// A text without digits reads 0, and only where that 0 would report a success does it fail.
struct Row {
    const char* name;
    // An empty string is not the same as nothing: it gives an element without text, which reads 0,
    // while nothing leaves the element out.
    std::optional<std::string> text;
    std::optional<std::int64_t> value;  // nothing: the field's default
    // Only a text that starts with the number 0 or has no digits goes on here; 50, -50 and a
    // missing element all end the login with 7.
    int ownRedirect;                    // kGoesOn, or the login's code
    // 50 and a written 0 succeed, 100 gives 4, the rest 7. "0" and "OK" both read 0 yet give 0 and
    // 7, so the value alone does not decide the result.
    int ownLogin;         // the login's code (0 success); the record always carries the portal's message
    int ownPassword;      // the password request's result; a failure carries the portal's message
    // Looser than the own dialect: of these texts only those that read 160 stop the flow, with 5.
    // A missing code goes on.
    int carrierRedirect;  // kGoesOn, or the login's code
    // Unlike the own login, a written 0 is no success here: it gives 7, and only 50 gives 0.
    int carrierLogin;
    // The reverse of the carrier's login: a written 0 succeeds and 50 fails with 1.
    int carrierPassword;
};

const std::vector<Row>& rows() {
    // Reading stops at the first character that is not a digit, so "5 0" is 5 and not 50. Numbers
    // that do not fit are held at the nearest 64-bit limit; the last row is that lower limit
    // written out exactly, without overflow.
    static const std::vector<Row> table = {
        {"zero", "0", 0, kGoesOn, 0, 1, kGoesOn, 7, 0},
        {"the success code", "50", 50, 7, 0, 0, kGoesOn, 0, 1},
        {"the refusal code", "100", 100, 7, 4, 1, kGoesOn, 4, 1},
        {"wrong access point", "160", 160, 7, 7, 1, 5, 7, 1},
        {"with a plus sign", "+50", 50, 7, 0, 0, kGoesOn, 0, 1},
        {"negative", "-50", -50, 7, 7, 1, kGoesOn, 7, 1},
        {"after blanks", " \n50\t ", 50, 7, 0, 0, kGoesOn, 0, 1},
        {"missing", std::nullopt, std::nullopt, 7, 7, 1, kGoesOn, 7, 1},
        {"a number then a semicolon", "100;", 100, 7, 4, 1, kGoesOn, 4, 1},
        {"a fraction", "50.0", 50, 7, 0, 0, kGoesOn, 0, 1},
        {"a number then letters", "160x", 160, 7, 7, 1, 5, 7, 1},
        {"a space inside", "5 0", 5, 7, 7, 1, kGoesOn, 7, 1},
        {"a zero then text", "0 OK", 0, kGoesOn, 0, 1, kGoesOn, 7, 0},
        // No digits: 0, which the redirect steps go on with but no login or password request takes
        // for a success.
        {"empty", "", 0, kGoesOn, 7, 1, kGoesOn, 7, 1},
        {"text", "OK", 0, kGoesOn, 7, 1, kGoesOn, 7, 1},
        {"a sign alone", "-", 0, kGoesOn, 7, 1, kGoesOn, 7, 1},
        {"beyond 64 bits", "99999999999999999999", INT64_MAX, 7, 7, 1, kGoesOn, 7, 1},
        {"beyond 64 bits below", "-99999999999999999999", INT64_MIN, 7, 7, 1, kGoesOn, 7, 1},
        {"the lowest 64-bit number", "-9223372036854775808", INT64_MIN, 7, 7, 1, kGoesOn, 7, 1},
    };
    return table;
}

// The text goes in unescaped, so a row holding a less-than sign or an ampersand would break the
// XML instead of testing the number.
std::string element(const char* name, const std::optional<std::string>& text) {
    return text ? "<" + std::string(name) + ">" + *text + "</" + name + ">" : std::string();
}

Response xml(const std::string& inner) {
    return Response::text(
        "<?xml version=\"1.0\"?><WISPAccessGatewayParam><M>" + inner + "</M></WISPAccessGatewayParam>",
        "text/xml; charset=utf-8");
}

// Message is deduced from the member pointer. For a field inherited from a base class that would
// be the base, not the class named at the call.
template <class Message>
std::int64_t readField(const std::string& xmlText, std::int64_t Message::*field) {
    // A new object for each reading, so that a missing element shows the field's default and not a
    // number left from the row before.
    Message message;
    message.readFromXMLString(xmlText);
    return message.*field;
}

TEST(WisprNumbers, EveryNumberOfEveryReader) {
    struct Field {
        const char* name;
        const char* element;
        // Used only for the row without the element. Where it is 0, a missing number and an empty
        // one look the same.
        std::int64_t fallback;  // the field's default
        // Hides the message class, so that readers of different classes fit in one list.
        std::function<std::int64_t(const std::string&)> read;
    };
    const std::vector<Field> fields = {
        {"own redirect", "MessageType", -100,
         [](auto& x) { return readField(x, &VLMCustomWisprRedirectObject::messageType); }},
        {"own redirect", "ResponseCode", -100,
         [](auto& x) { return readField(x, &VLMCustomWisprRedirectObject::responseCode); }},
        {"own reply", "MessageType", -1,
         [](auto& x) { return readField(x, &VLMCustomWisprAuthenticationObject::messageType); }},
        {"own reply", "ResponseCode", -1,
         [](auto& x) { return readField(x, &VLMCustomWisprAuthenticationObject::responseCode); }},
        {"own reply", "MaxSessionTime", 0,
         [](auto& x) { return readField(x, &VLMCustomWisprAuthenticationObject::maxSessionTime); }},
        {"own reply", "KeepAlive", 0,
         [](auto& x) { return readField(x, &VLMCustomWisprAuthenticationObject::keepAlive); }},
        {"own logoff", "MessageType", -1,
         [](auto& x) { return readField(x, &VLMCustomWisprLogoffObject::messageType); }},
        {"own logoff", "ResponseCode", -1,
         [](auto& x) { return readField(x, &VLMCustomWisprLogoffObject::responseCode); }},
        {"own password", "MessageType", -1,
         [](auto& x) { return readField(x, &VLMCustomWisprGetPasswordObject::messageType); }},
        {"own password", "ResponseCode", -1,
         [](auto& x) { return readField(x, &VLMCustomWisprGetPasswordObject::responseCode); }},
        {"carrier redirect", "MessageType", -1,
         [](auto& x) { return readField(x, &VLMCNETWisprRedirectObject::messageType); }},
        {"carrier redirect", "ResponseCode", -1,
         [](auto& x) { return readField(x, &VLMCNETWisprRedirectObject::responseCode); }},
        {"carrier reply", "MessageType", -1,
         [](auto& x) { return readField(x, &VLMCNETWisprAuthenticationObject::messageType); }},
        {"carrier reply", "ResponseCode", -1,
         [](auto& x) { return readField(x, &VLMCNETWisprAuthenticationObject::responseCode); }},
        {"carrier reply", "KeepAlive", 0,
         [](auto& x) { return readField(x, &VLMCNETWisprAuthenticationObject::keepAlive); }},
        {"carrier logoff", "MessageType", -1,
         [](auto& x) { return readField(x, &VLMCNETWisprLogoffObject::messageType); }},
        {"carrier logoff", "ResponseCode", -1,
         [](auto& x) { return readField(x, &VLMCNETWisprLogoffObject::responseCode); }},
        {"carrier password", "Code", -1,
         [](auto& x) { return readField(x, &VLMCNETWisprGetPasswordObject::code); }},
    };
    for (const auto& row : rows()) {
        for (const auto& field : fields) {
            SCOPED_TRACE(std::string(row.name) + ": " + field.name + " " + field.element);
            // Another element keeps the message from being empty when the number is missing.
            const std::string text = "<WISPAccessGatewayParam><M><LocationName>x</LocationName>" +
                                     element(field.element, row.text) + "</M></WISPAccessGatewayParam>";
            // For the missing row this expects -100 from the own redirect and 0 from KeepAlive;
            // "160x" must give 160 in all of the fields.
            EXPECT_EQ(field.read(text), row.value.value_or(field.fallback));
        }
    }
}

// Turns the managers' callbacks into plain calls: each helper starts a flow, runs the loop until
// the answer arrives or 10 seconds pass, and returns what came.
class WisprNumbersFlowTest : public CaptiveFixture {
protected:
    struct Login {
        bool success = false;
        // No row expects -2, so a login that never answers also fails the comparison of codes.
        int code = -2;
        bool message = false;
        // Not known inside the callback, which stores false; filled in from the recorded requests
        // once the loop has stopped.
        bool posted = false;
    };

    Login ownLogin() {
        // Password requests and earlier logins post too; left in the journal, they would make this
        // login look posted.
        sim().journal().clear();
        Handoff<Login> handoff;
        VLMCustomWisprAuthenticationManager::create()->startAuthenticationTo(
            world().ownRedirectionURL(), {kPhone, kPassword, std::nullopt},
            [&](bool success, int code, const std::optional<VLMAuthResultInfo>& info) {
                // True only when there is a result info and it holds a message.
                handoff.set({success, code, info && info->message, false});
            });
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value; the next
        // line therefore handles a missing answer itself.
        EXPECT_TRUE(loop().runUntil([&] { return handoff.ready(); }, 10s));
        Login login = handoff.ready() ? handoff.value() : Login{};
        login.posted = !posts().empty();
        return login;
    }
    int ownPassword() {
        Handoff<std::pair<int, std::optional<std::string>>> handoff;
        VLMCustomWisprAuthenticationManager::create()->startGetPasswordRequestAt(
            world().ownRedirectionURL(), kPhone, [&](int result, const std::optional<std::string>& message) {
                handoff.set({result, message});
            });
        EXPECT_TRUE(loop().runUntil([&] { return handoff.ready(); }, 10s));
        if (!handoff.ready()) return -2;
        const auto& [result, message] = handoff.value();
        // The text must match the ReplyMessage that serveOwn sends from /wispr/getpwd. The portal
        // sends it with every code, but a success must not pass it on.
        EXPECT_EQ(message, result == 0 ? std::nullopt : std::optional<std::string>("SMS sent"));
        return result;
    }
    Login carrierLogin() {
        sim().journal().clear();
        Handoff<Login> handoff;
        VLMCNETWisprAuthenticationManager::create()->sendAuthenticationData(
            world().carrierRedirectionURL(), kPhone, kPassword,
            [&](bool success, int code, const std::optional<std::string>& message,
                const std::optional<std::string>&) {
                handoff.set({success, code, message.has_value(), false});
            });
        EXPECT_TRUE(loop().runUntil([&] { return handoff.ready(); }, 10s));
        Login login = handoff.ready() ? handoff.value() : Login{};
        login.posted = !posts().empty();
        return login;
    }
    int carrierPassword() {
        Handoff<int> handoff;
        VLMCNETWisprAuthenticationManager::create()->startGetPasswordRequestAt(
            world().carrierRedirectionURL(), kPhone,
            [&](int result, const std::optional<std::string>&) { handoff.set(result); });
        EXPECT_TRUE(loop().runUntil([&] { return handoff.ready(); }, 10s));
        return handoff.ready() ? handoff.value() : -2;
    }

    // The portals' messages, each with its number taken from the row where the test says so.
    void serveOwn(const std::optional<std::string>& redirectCode,
                  const std::optional<std::string>& replyCode) {
        const std::string host = "https://" + world().ownPortalHost();
        // The handlers run after this function has returned, so they capture copies of the host
        // and the codes, not references to them.
        sim().route("*", "GET", "/wispr/redirect", [=](const sim::Request&) {
            return xml(element("MessageType", "100") + element("ResponseCode", redirectCode) +
                       element("LoginURL", host + "/wispr/login") +
                       element("GetPasswordURL", host + "/wispr/getpwd"));
        });
        sim().route("*", "POST", "/wispr/login", [=](const sim::Request&) {
            return xml(element("MessageType", "120") + element("ResponseCode", replyCode) +
                       element("ReplyMessage", "Login succeeded"));
        });
        // Shares replyCode with the login route, so one serveOwn call prepares both the login and
        // the password check.
        sim().route("*", "POST", "/wispr/getpwd", [=](const sim::Request&) {
            return xml(element("ResponseCode", replyCode) + element("ReplyMessage", "SMS sent"));
        });
    }
    void serveCarrier(const std::optional<std::string>& redirectCode,
                      const std::optional<std::string>& replyCode) {
        const std::string host = world().carrierPortalHost();
        sim().route(host, "GET", "/tportal/redirect", [=](const sim::Request&) {
            return xml(element("LoginURL", "https://" + host + "/tportal/login") +
                       element("ResponseCode", redirectCode));
        });
        sim().route(host, "POST", "/tportal/login", [=](const sim::Request&) {
            return xml(element("ResponseCode", replyCode) + element("ReplyMessage", "Login succeeded"));
        });
        // The password service has its own host and names its elements Code and Message, not
        // ResponseCode and ReplyMessage.
        sim().route("pwd.carrier-portal.test", "POST", "/indivi_getpwd", [=](const sim::Request&) {
            return xml(element("Code", replyCode) + element("Message", "sent"));
        });
    }
};

TEST_F(WisprNumbersFlowTest, EveryStepActsOnTheNumberAsRead) {
    // Each pass sets the same routes again, so the test needs a later route to replace the earlier
    // one for the same path.
    for (const auto& row : rows()) {
        SCOPED_TRACE(row.name);

        // The reply is held at 50, a success in both dialects' logins, so that only the redirect's
        // number can stop the flow.
        serveOwn(row.text, "50");
        Login login = ownLogin();
        EXPECT_EQ(login.posted, row.ownRedirect == kGoesOn) << "own redirect";
        if (row.ownRedirect != kGoesOn) {
            EXPECT_EQ(login.code, row.ownRedirect);
        }

        // The redirect is held at 0, which goes on in both dialects, so the login reaches the
        // reply under test.
        serveOwn("0", row.text);
        login = ownLogin();
        EXPECT_EQ(login.code, row.ownLogin) << "own login reply";
        EXPECT_EQ(login.success, row.ownLogin == 0);
        // Expected on success and failure alike, even when the reply carries no code.
        EXPECT_TRUE(login.message) << "own login reply";
        EXPECT_EQ(ownPassword(), row.ownPassword) << "own password reply";

        serveCarrier(row.text, "50");
        login = carrierLogin();
        EXPECT_EQ(login.posted, row.carrierRedirect == kGoesOn) << "carrier redirect";
        if (row.carrierRedirect != kGoesOn) {
            EXPECT_EQ(login.code, row.carrierRedirect);
        }

        serveCarrier("0", row.text);
        login = carrierLogin();
        EXPECT_EQ(login.code, row.carrierLogin) << "carrier login reply";
        EXPECT_EQ(login.success, row.carrierLogin == 0);
        // Runs against the same reply text as the login above but reads it the other way: "0"
        // gives 7 there and 0 here, "50" gives 0 there and 1 here.
        EXPECT_EQ(carrierPassword(), row.carrierPassword) << "carrier password service";
    }
}

}  // namespace
