/*
 * Packs named entries into a zip archive, in memory or as a file, and unpacks them again to
 * compare names, contents and order. Because a writer and reader could share the same mistake, the
 * archive's directory is also decoded by hand here and, where the unzip tool is installed, listed
 * by it. The remaining tests feed in bad names, broken bytes and data that grows too large, and
 * expect an error in the zip domain. File tests also check that a failed write leaves the earlier
 * archive as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "platform/storage/Zip.h"
#include "tests/support/PlatformFixture.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using plat::ZipEntry;

using ZipTest = vtest::PlatformFixture;

// Starts at the last byte, which weighs most, and shifts down to the first: the bytes 10 27 (hex)
// with width 2 give 0x27, then 0x2710, which is 10000. The width may be at most 4 to fit the
// result, and at() throws when an offset lies outside the archive.
unsigned readLE(const std::string& b, std::size_t at, int width) {
    unsigned v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
    return v;
}

// Names and compression methods from the central directory, read by hand so that the check does not
// lean on the library that wrote the archive.
std::vector<std::pair<std::string, unsigned>> centralDirectory(const std::string& zip) {
    std::vector<std::pair<std::string, unsigned>> out;
    // The end record is 22 bytes long when the archive has no comment, so it is found by counting
    // back from the end. An archive with a comment would fail the signature check below.
    const std::size_t end = zip.size() - 22;
    EXPECT_EQ(zip.substr(end, 4), "PK\x05\x06"s);
    const unsigned count = readLE(zip, end + 10, 2);
    std::size_t at = readLE(zip, end + 16, 4);
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_EQ(zip.substr(at, 4), "PK\x01\x02"s);
        const unsigned method = readLE(zip, at + 10, 2);
        const unsigned nameLength = readLE(zip, at + 28, 2);
        out.emplace_back(zip.substr(at + 46, nameLength), method);
        // Records vary in length: 46 fixed bytes, then the name, extra field and comment. For
        // "stat.json" with neither of the last two, the next record starts 46 + 9 = 55 bytes
        // further on.
        at += 46 + nameLength + readLE(zip, at + 30, 2) + readLE(zip, at + 32, 2);
    }
    return out;
}

// `unzip -l` output when the tool is installed, else nullopt.
std::optional<std::string> unzipListing(const fs::path& archive) {
    if (!fs::exists("/usr/bin/unzip")) return std::nullopt;
    // Error output is merged in so that a failing check can show what the tool complained about.
    std::string command = "/usr/bin/unzip -l '" + archive.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::vector<ZipEntry> sampleEntries() {
    std::string binary;
    // As 7 and 256 share no factor, i * 7 % 256 runs through all 256 byte values before repeating,
    // here 100 times, zero bytes included.
    for (int i = 0; i < 25600; ++i) binary += static_cast<char>(i * 7 % 256);
    return {
        {"stat.json", R"({"events":[{"type":"getPassword","time":"2016-03-02T10:20:30.123+0800"}]})"},
        {"empty.log", ""},
        {"binary.bin", binary},
        {"Velmora%202016-03-02.log", std::string(100000, 'x')},
        {"日志.txt", "中文内容"},
        {"folder/inner.txt", "inner"},
    };
}

TEST_F(ZipTest, ArchiveReadsBackEntryForEntryAllDeflated) {
    const auto entries = sampleEntries();
    plat::Error error;
    auto zip = plat::zipArchive(entries, &error);
    ASSERT_TRUE(zip) << error.localizedFailureReason;

    auto back = plat::readZipArchive(*zip, &error);
    ASSERT_TRUE(back) << error.localizedFailureReason;
    EXPECT_EQ(*back, entries);

    const auto directory = centralDirectory(*zip);
    // Stops the test on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ(directory.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(directory[i].first, entries[i].name);
        EXPECT_EQ(directory[i].second, 8u) << entries[i].name;  // 8: deflate
    }
    // The contents come to more than 125,600 bytes, so an archive that merely stored them could
    // not stay below this.
    EXPECT_LT(zip->size(), 30000u);  // the 100 000 repeated bytes shrink to almost nothing
}

TEST_F(ZipTest, NoEntriesGiveAValidEmptyArchive) {
    auto zip = plat::zipArchive({});
    ASSERT_TRUE(zip);
    // The four signature bytes and 18 zeros make up the 22 byte end record, which is all an
    // archive without entries needs.
    EXPECT_EQ(*zip, "PK\x05\x06"s + std::string(18, '\0'));
    auto back = plat::readZipArchive(*zip);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->empty());
}

TEST_F(ZipTest, WritesTheFileAtomicallyAndAReplacementDropsOldEntries) {
    // The test does not create the folder PRT, so the write has to make it.
    const fs::path path = home() / "PRT" / "prt.zip";
    plat::Error error;
    ASSERT_TRUE(plat::writeZipArchive(path, sampleEntries(), &error)) << error.localizedFailureReason;
    auto back = plat::readZipArchiveFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sampleEntries());
    if (auto listing = unzipListing(path)) {
        EXPECT_NE(listing->find("stat.json"), std::string::npos) << *listing;
        EXPECT_NE(listing->find("Velmora%202016-03-02.log"), std::string::npos) << *listing;
        EXPECT_NE(listing->find("6 files"), std::string::npos) << *listing;
    }

    const std::vector<ZipEntry> second{{"stat.json", "{}"}};
    ASSERT_TRUE(plat::writeZipArchive(path, second));
    // Equality with the whole list shows that the file was replaced: had the entries been merged,
    // the other five names would still be there.
    EXPECT_EQ(plat::readZipArchiveFile(path), second);

    // A failed write leaves the previous archive whole, and no temporary file behind.
    EXPECT_FALSE(plat::writeZipArchive(path, {{"a", "1"}, {"a", "2"}}, &error));
    EXPECT_EQ(error.domain, plat::kZipErrorDomain);
    EXPECT_EQ(plat::readZipArchiveFile(path), second);
    // Counts what is in the folder. Anything above 1 would be a leftover temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);

    // The parent of this path is a regular file, so no folder can be made there and the write must
    // fail with a reason.
    EXPECT_FALSE(plat::writeZipArchive(path / "below-a-file.zip", second, &error));
    EXPECT_FALSE(error.localizedFailureReason.empty());
}

TEST_F(ZipTest, RefusesBadEntriesAndDamagedArchives) {
    for (const auto& entries :
         {std::vector<ZipEntry>{{"", "x"}}, std::vector<ZipEntry>{{"a", "1"}, {"a", "2"}}}) {
        plat::Error error;
        EXPECT_FALSE(plat::zipArchive(entries, &error));
        EXPECT_EQ(error.domain, plat::kZipErrorDomain);
    }

    std::string body(5000, 'y');
    body += "end";  // built in two steps: gcc 12 warns falsely on the temporary concatenated in place
    const std::string good = plat::zipArchive({{"log.txt", body}}).value();
    std::string flipped = good;
    // The local header takes 30 bytes and the name "log.txt" 7, so without an extra field the data
    // starts at 37. XOR with a value other than zero is sure to change the byte.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x5A);  // inside the compressed data
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The last case cuts off just the 22 byte end record. The directory entries are still there,
    // but without that record a reader has nothing that says where they start.
    const Case cases[] = {
        {"nothing", ""},
        {"not an archive", "hello, this is not a zip file at all"},
        {"cut off", good.substr(0, good.size() / 2)},
        {"damaged data", flipped},
        {"central directory missing", good.substr(0, good.size() - 22)},
    };
    for (const Case& c : cases) {
        // A new error each round, so that one left by an earlier case cannot satisfy the checks.
        plat::Error error;
        EXPECT_FALSE(plat::readZipArchive(c.bytes, &error)) << c.what;
        EXPECT_EQ(error.domain, plat::kZipErrorDomain) << c.what;
        EXPECT_FALSE(error.localizedFailureReason.empty()) << c.what;
    }
    EXPECT_FALSE(plat::readZipArchiveFile(home() / "missing.zip"));
}

TEST_F(ZipTest, InflatedSizeIsLimited) {
    // 4 MB of zeros deflate to a few kilobytes: the limit counts what comes out, not what went in.
    const std::string zip = plat::zipArchive({{"zeros", std::string(4u << 20, '\0')}}).value();
    ASSERT_LT(zip.size(), 20000u);
    plat::Error error;
    // The limit here is 1 MB against 4 MB of content. The last call allows exactly 4 MB and
    // succeeds, so the limit itself is still permitted.
    EXPECT_FALSE(plat::readZipArchive(zip, &error, 1u << 20));
    EXPECT_EQ(error.domain, plat::kZipErrorDomain);
    EXPECT_TRUE(plat::readZipArchive(zip, nullptr, 4u << 20));
}

}  // namespace
