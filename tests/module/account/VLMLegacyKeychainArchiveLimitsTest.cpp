/*
 * Guards the reader of archived keychain items against archives that grow when they are unpacked.
 * A hand-built archive is put into the keychain as raw data and read through
 * VLMLegacyKeychainItem, once with a small total of copied text and once with a large one.
 */
#include <gtest/gtest.h>

#include <string>

#include "module/account/VLMLegacyKeychainItem.h"
#include "platform/storage/Keychain.h"
#include "tests/module/account/AccountTestSupport.h"
#include "tests/support/PlatformFixture.h"

namespace {

using namespace vtest;

// Gives the XML form of an archive reference, which names an object by its position in the
// $objects table.
std::string reference(int index) {
    return "<dict><key>CF$UID</key><integer>" + std::to_string(index) + "</integer></dict>";
}

// An archive (XML form) of an array holding `copies` references to one text of `length` bytes.
std::string archiveSharingOneText(int copies, std::size_t length) {
    // The table built below holds $null at 0, the array at 1, the shared text at 2 and the class
    // at 3, so every member points to 2.
    std::string members;
    for (int i = 0; i < copies; ++i) members += reference(2);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>$archiver</key><string>NSKeyedArchiver</string><key>$version</key><integer>100000</integer>"
           "<key>$top</key><dict><key>root</key>" +
           reference(1) +
           "</dict>"
           "<key>$objects</key><array><string>$null</string>"
           "<dict><key>NS.objects</key><array>" +
           members + "</array><key>$class</key>" + reference(3) +
           "</dict>"
           "<string>" +
           std::string(length, 'x') +
           "</string>"
           "<dict><key>$classname</key><string>NSArray</string></dict>"
           "</array></dict></plist>";
}

class LegacyKeychainArchiveLimitsTest : public PlatformFixture {};

// References let a small archive name one text many times; copying each one out could take
// gigabytes from an archive of a megabyte.
TEST_F(LegacyKeychainArchiveLimitsTest, SharedTextsCopiedPastTheBudgetAreNotRead) {
    // The first row copies 3 x 1,000 = 3,000 bytes. The second would copy 100 x 100,000 =
    // 10,000,000 bytes, though its archive holds the text just once and is little over 100 KB
    // long.
    const struct {
        int copies;
        std::size_t length;
        bool read;
    } cases[] = {{3, 1000, true}, {100, 100000, false}};
    for (const auto& c : cases) {
        // Both rows use the same identifier, so the item of the row before has to go before the
        // next is added.
        plat::Keychain::remove({.generic = std::string(kV1Identifier)});
        ASSERT_EQ(plat::Keychain::add({"", "", "", kV1Identifier, archiveSharingOneText(c.copies, c.length)}),
                  plat::KeychainStatus::Success);
        VLMLegacyKeychainItem item(kV1Identifier, std::nullopt);
        const auto data = item.readData();
        EXPECT_EQ(data.has_value(), c.read) << c.copies << " copies";
        if (data) {
            EXPECT_EQ(data->size(), static_cast<std::size_t>(c.copies));
        }
    }
}

}  // namespace
