/*
 * Checks the readers that fill message objects from a gateway's XML, and the helper that unwraps
 * an address from CDATA. Elements are found by name under whatever root the text has. What a read
 * does to a missing field depends on the field: numbers take a negative default, strings are
 * cleared, the quick login flag becomes false, and the token keeps its old value. Several tests
 * reuse or preset an object to show just that.
 */
#include <gtest/gtest.h>

#include "captive/VLMCNETWisprMessages.h"
#include "captive/VLMCustomWisprMessages.h"
#include "captive/WisprXml.h"

namespace {

TEST(WisprMessagesTest, OwnRedirectMessageKeepsDefaultsForWhatIsMissing) {
    VLMCustomWisprRedirectObject redirect;
    redirect.readFromXMLString(
        std::string("<WISPAccessGatewayParam><Redirect><LoginURL>/login</LoginURL>"
                    "</Redirect></WISPAccessGatewayParam>"));
    // Missing numbers read as -100 in this message, whereas the other messages tested here use -1.
    EXPECT_EQ(redirect.responseCode, -100);
    EXPECT_EQ(redirect.messageType, -100);
    EXPECT_EQ(redirect.loginURL, "/login");
    EXPECT_FALSE(redirect.getPasswordURL);
    EXPECT_FALSE(redirect.supportQuickLogin);
}

TEST(WisprMessagesTest, OwnRedirectMessageReadsEveryFieldAnywhereInTheTree) {
    VLMCustomWisprRedirectObject redirect;
    redirect.readFromXMLString(
        std::string("<?xml version=\"1.0\"?><html><body><!--\n<WISPAccessGatewayParam><Redirect>"
                    "<MessageType>100</MessageType><ResponseCode> 0</ResponseCode>"
                    "<LoginURL><![CDATA[ https://p/login ]]></LoginURL>"
                    "<GetPasswordURL>/pwd</GetPasswordURL><SupportQuickLogin>true</SupportQuickLogin>"
                    "</Redirect></WISPAccessGatewayParam>-->\n</body></html>"));
    // A message inside an HTML comment is no element: nothing is read from it.
    EXPECT_EQ(redirect.responseCode, -100);

    // The same object is read again, now with real elements. The blank before the 0 in
    // ResponseCode must not spoil the number.
    redirect.readFromXMLString(std::string(
        "<WISPAccessGatewayParam><Redirect><MessageType>100</MessageType><ResponseCode> 0</ResponseCode>"
        "<LoginURL><![CDATA[ https://p/login ]]></LoginURL><GetPasswordURL>/pwd</GetPasswordURL>"
        "<SupportQuickLogin>1</SupportQuickLogin></Redirect></WISPAccessGatewayParam>"));
    EXPECT_EQ(redirect.messageType, 100);
    EXPECT_EQ(redirect.responseCode, 0);
    // The reader keeps the blanks inside CDATA; trimming is left to extractURLWrapper, tested
    // below.
    EXPECT_EQ(redirect.loginURL, " https://p/login ");
    EXPECT_EQ(redirect.getPasswordURL, "/pwd");
    EXPECT_TRUE(redirect.supportQuickLogin);
}

TEST(WisprMessagesTest, QuickLoginFlagTable) {
    // Accepts "true", "1" and "YES". An empty element and a missing one both count as false.
    struct Case {
        const char* element;
        bool expected;
    } cases[] = {
        {"<SupportQuickLogin>true</SupportQuickLogin>", true},
        {"<SupportQuickLogin>1</SupportQuickLogin>", true},
        {"<SupportQuickLogin>YES</SupportQuickLogin>", true},
        {"<SupportQuickLogin>false</SupportQuickLogin>", false},
        {"<SupportQuickLogin>0</SupportQuickLogin>", false},
        {"<SupportQuickLogin/>", false},
        {"", false},
    };
    for (const auto& c : cases) {
        VLMCustomWisprRedirectObject redirect;
        redirect.supportQuickLogin = true;  // always set, also without a match
        // The response code gives the document some content even in the row without a flag
        // element, so that row tests a missing flag and not an empty message.
        redirect.readFromXMLString("<R><ResponseCode>0</ResponseCode>" + std::string(c.element) + "</R>");
        EXPECT_EQ(redirect.supportQuickLogin, c.expected) << c.element;
    }
}

TEST(WisprMessagesTest, EmptyOrBrokenTextsChangeNothingOrReadNothing) {
    VLMCustomWisprAuthenticationObject reply;
    reply.replyMessage = "kept";
    // No text and empty text both return before any field is touched, which is why the preset
    // message survives the two calls.
    reply.readFromXMLString(std::nullopt);
    reply.readFromXMLString(std::string());
    EXPECT_EQ(reply.replyMessage, "kept");

    // Text that is not empty counts as a message even if it cannot be parsed. It yields no
    // elements, so the code falls to -1 and the message is cleared.
    reply.readFromXMLString(std::string("\x01\x02 not xml at all <<<"));
    EXPECT_EQ(reply.responseCode, -1);
    EXPECT_FALSE(reply.replyMessage);  // string fields are always set
}

TEST(WisprMessagesTest, AuthTokenIsSetOnlyWhenPresent) {
    VLMCustomWisprAuthenticationObject reply;
    // The token is the exception among the strings: a reply without one leaves the earlier token
    // in place, and only a reply that has one replaces it.
    reply.authToken = "old";
    reply.readFromXMLString(
        std::string("<A><ResponseCode>50</ResponseCode><ReplyMessage>ok</ReplyMessage></A>"));
    EXPECT_EQ(reply.authToken, "old");
    EXPECT_EQ(reply.responseCode, 50);
    reply.readFromXMLString(
        std::string("<A><AuthToken>tok-2</AuthToken><LoginResultsUrl>/r</LoginResultsUrl></A>"));
    EXPECT_EQ(reply.authToken, "tok-2");
    EXPECT_EQ(reply.loginResultsURL, "/r");
    // The description must leave the token out, so that printing a reply does not reveal it.
    EXPECT_EQ(reply.description().find("tok-2"), std::string::npos);
}

TEST(WisprMessagesTest, CarrierReadersAndDescriptions) {
    VLMCNETWisprRedirectObject redirect;
    redirect.readFromXMLString(
        std::string("<WISPAccessGatewayParam><Redirect><AccessProcedure>1.0</"
                    "AccessProcedure><ResponseCode>160</ResponseCode>"
                    "<AbortLoginURL>/abort</AbortLoginURL></Redirect></WISPAccessGatewayParam>"));
    EXPECT_EQ(redirect.responseCode, 160);
    // The whole text is compared, so field order and spacing count. Absent strings print as
    // "(null)" and the missing MessageType as -1.
    EXPECT_EQ(redirect.description(),
              "{MessageType : -1, AccessProcedure : 1.0, AccessLocation : (null), LocationName : (null), "
              "LoginURL : (null), AbortLoginURL : /abort, ResponseCode : 160}");

    VLMCNETWisprGetPasswordObject password;
    password.readFromXMLString(std::string("<r><Message>sent</Message></r>"));
    EXPECT_EQ(password.code, -1);
    EXPECT_EQ(password.description(), "{Code : -1, Message : sent}");

    VLMCNETWisprLogoffObject logoff;
    logoff.readFromXMLString(
        std::string("<r><MessageType>130</MessageType><ResponseCode>150</ResponseCode></r>"));
    // This description has no blanks around its colons, unlike the two above.
    EXPECT_EQ(logoff.description(), "{MessageType:130, ResponseCode:150}");
}

// A CDATA opening is matched in any case and dropped with everything before it; the rest is cut at
// the first "]]>" and trimmed. For "prefix <![CDATA[x]]>]]>" that leaves "x]]>]]>" and then "x";
// cutting at the last marker would give "x]]>". Missing input stays missing, while empty input
// gives an empty string.
TEST(WisprMessagesTest, ExtractURLWrapperTable) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"  https://p/login\n", "https://p/login"},
        {"<![CDATA[ https://p/login ]]>", "https://p/login"},
        {"<![cdata[\n\t/rel/login\n]]> trailing", "/rel/login"},
        {"prefix <![CDATA[x]]>]]>", "x"},
        {"]]>", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(extractURLWrapper(c.text), c.expected) << c.text.value_or("(nil)");
}

}  // namespace
