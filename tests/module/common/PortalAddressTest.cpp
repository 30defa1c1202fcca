/*
 * Checks how an address text is sorted into a portal family, and whether it names the test portal.
 * Classification draws on two build settings, the host table and the test portal host, and the
 * tests replace these between calls to show that each new classification uses the current values.
 * The last test covers the conversion between families and their stored numbers, which needs no
 * settings and so no fixture.
 */
#include "module/common/PortalAddress.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/BuildSettings.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

// The build's default settings: the portal host table, "portal-test.velmora.test" as the test portal.
class PortalAddressTest : public PlatformFixture {};

// Parsing and family are separate answers: a file URL parses but belongs to no portal. Hosts match
// in any letter case and with a port, and text() still returns the input unchanged. Sharing an
// ending is not enough, since notvlmportal.test ends in the letters of vlmportal.test and is still
// None.
TEST_F(PortalAddressTest, PortalFamiliesByHost) {
    struct Case {
        std::string text;
        PortalFamily family;
        bool parsed;
        bool testPortal;
    } cases[] = {
        {"", PortalFamily::None, false, false},
        {"/login", PortalFamily::None, false, false},
        {"not a url", PortalFamily::None, false, false},
        {"file:///etc/hosts", PortalFamily::None, true, false},
        {"http://carrier-portal.test/", PortalFamily::Carrier, true, false},
        {"https://wlan.carrier-portal.test/x", PortalFamily::Carrier, true, false},
        // Rows 2 and 3 come before the main portal row whose pattern their hosts also end in.
        {"http://xvlmportal.test/", PortalFamily::OwnFourth, true, false},
        {"http://a.b.yvlmportal.test:8080/", PortalFamily::OwnThird, true, false},
        {"http://vlmportal.test/", PortalFamily::Own, true, false},
        {"HTTP://Wlan.VLMPortal.TEST/Login", PortalFamily::Own, true, false},
        {"http://wlan-b.kessnet.velmora.test/", PortalFamily::Own, true, false},
        {"http://portal-test.velmora.test/", PortalFamily::Own, true, true},
        {"https://PORTAL-TEST.velmora.test/login", PortalFamily::Own, true, true},
        // A host that merely contains a portal's name is no portal.
        {"http://notvlmportal.test/", PortalFamily::None, true, false},
        {"http://vlmportal.test.example.test/", PortalFamily::None, true, false},
        {"https://portal-test.velmora.test.evil.test/", PortalFamily::None, true, false},
        {"http://ws.velmora.test/ping", PortalFamily::None, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto address = PortalAddress::classify(c.text);
        EXPECT_EQ(address.family(), c.family);
        EXPECT_EQ(address.isKnownPortal(), c.family != PortalFamily::None);
        EXPECT_EQ(address.url().has_value(), c.parsed);
        EXPECT_EQ(address.isTestPortal(), c.testPortal);
        EXPECT_EQ(address.text(), c.text);
    }
}

TEST_F(PortalAddressTest, RowOrderDecidesBetweenOverlappingPatterns) {
    auto& settings = plat::BuildSettings::shared();
    // A row is a list of host patterns followed by a family number, and the first matching row
    // decides. The host x.a.portal.test fits both rows here and gets 3 from the first;
    // b.portal.test fits only the second and gets 1.
    settings.set("portalHostTable", plat::Json::parse(R"([[["a.portal.test"], 3], [["portal.test"], 1]])"));
    EXPECT_EQ(PortalAddress::classify("http://x.a.portal.test/").family(), PortalFamily::OwnThird);
    EXPECT_EQ(PortalAddress::classify("http://b.portal.test/").family(), PortalFamily::Own);
    // A row naming no family ends the search as no portal.
    settings.set("portalHostTable", plat::Json::parse(R"([[["x.portal.test"], 9], [["portal.test"], 1]])"));
    // The later portal.test row would also fit this host, so None shows that the search stopped at
    // the row with 9.
    EXPECT_EQ(PortalAddress::classify("http://x.portal.test/").family(), PortalFamily::None);
    EXPECT_EQ(PortalAddress::classify("http://y.portal.test/").family(), PortalFamily::Own);
    // Damaged rows are skipped; a damaged table knows no portal.
    settings.set("portalHostTable",
                 plat::Json::parse(R"([["portal.test", 1], [[""], 2], [["portal.test"], 4]])"));
    // The first row has a bare string where the list belongs and the second an empty pattern, so
    // the third one answers with 4.
    EXPECT_EQ(PortalAddress::classify("http://b.portal.test/").family(), PortalFamily::OwnFourth);
    settings.set("portalHostTable", plat::Json("damaged"));
    EXPECT_EQ(PortalAddress::classify("http://b.portal.test/").family(), PortalFamily::None);
}

TEST_F(PortalAddressTest, TestEnvironmentIsTheTestPortalHostExactly) {
    // Set before classifying, so that the address below is judged with the empty setting. Its
    // family stays Own because that comes from the host table.
    plat::BuildSettings::shared().set("testPortalHost", "");
    const auto address = PortalAddress::classify("https://portal-test.velmora.test/");
    EXPECT_FALSE(address.isTestPortal()) << "no test portal while the setting is empty";
    EXPECT_EQ(address.family(), PortalFamily::Own);
}

TEST(PortalFamilyNumbers, StoredNumbersRoundTripAndUnknownOnesAreNone) {
    for (auto family : {PortalFamily::None, PortalFamily::Own, PortalFamily::Carrier, PortalFamily::OwnThird,
                        PortalFamily::OwnFourth})
        EXPECT_EQ(portalFamilyFromNumber(portalFamilyNumber(family)), family);
    // Values just outside the stored range on both sides, and one too large for a 32-bit int, must
    // give None.
    for (long long number : {-1LL, 5LL, 1LL << 40})
        EXPECT_EQ(portalFamilyFromNumber(number), PortalFamily::None);
    EXPECT_TRUE(isOwnPortalFamily(PortalFamily::OwnThird));
    // Carrier is a known portal family but not an own one, so the two questions can't stand in for
    // each other.
    EXPECT_FALSE(isOwnPortalFamily(PortalFamily::Carrier));
    EXPECT_FALSE(isOwnPortalFamily(PortalFamily::None));
}

}  // namespace
}  // namespace vtest
