/*
 * Reads the machine's identity when a Device is built, from uname, the os-release file and the
 * machine id; the getters then hand out copies of the stored values, which setters may replace. A
 * source that cannot be read leaves an empty text or no identifier instead of raising an error.
 * The version comparison at the end does not depend on the Device and takes its two texts as
 * given.
 */
#include "platform/system/Device.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/Bundle.h"
#include "platform/core/SharedInstance.h"
#include "platform/text/Crypto.h"

namespace plat {
namespace {

std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (in) std::getline(in, line);
    return line;
}

// The os-release value of `key`, without quotes.
std::string osReleaseValue(const std::string& key) {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        // The "=" belongs to the prefix, so that asking for VERSION does not match a VERSION_ID
        // line.
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        // The size check keeps a lone quote character from counting as both the opening and the
        // closing one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

// A name-based UUID (version 5 layout over SHA-256) of the machine id and the user: the same for
// every run on this account, and not the machine id itself.
std::optional<std::string> vendorIdentifier() {
    std::string machineId = firstLine("/etc/machine-id");
    if (machineId.empty()) machineId = firstLine("/var/lib/dbus/machine-id");
    if (machineId.empty()) return std::nullopt;
    Data digest =
        sha256Digest(Bundle::vendorIdentifier() + ".vendor:" + machineId + ":" + std::to_string(getuid()));
    // Sets the version and variant bits and keeps the rest: 0xa7 in byte 6 becomes 0x57, 0xff in
    // byte 8 becomes 0xbf.
    digest[6] = static_cast<char>((digest[6] & 0x0f) | 0x50);
    digest[8] = static_cast<char>((digest[8] & 0x3f) | 0x80);
    const std::string hex = hexEncode(std::string_view(digest).substr(0, 16), true);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20, 12);
}

}  // namespace

Device& Device::current() {
    return sharedInstance<Device>();
}

Device::Device() : identifierForVendor_(vendorIdentifier()) {
    struct utsname names {};
    if (uname(&names) == 0) {
        model_ = names.machine;
        systemName_ = names.sysname;
        systemVersion_ = names.release;
    }
    // Comes after uname so that the distribution's version replaces the kernel release.
    if (std::string version = osReleaseValue("VERSION_ID"); !version.empty()) systemVersion_ = version;
}

std::optional<std::string> Device::identifierForVendor() const {
    return identifierForVendor_;
}
std::optional<std::string> Device::advertisingIdentifier() const {
    return advertisingIdentifier_;
}
std::string Device::model() const {
    return model_;
}
std::string Device::systemName() const {
    return systemName_;
}
std::string Device::systemVersion() const {
    return systemVersion_;
}

namespace {

std::vector<long> versionNumbers(const std::string& version) {
    std::vector<long> numbers;
    std::stringstream stream(version);
    std::string part;
    while (std::getline(stream, part, '.')) {
        long value = 0;
        // Only leading digits count: "3rc1" gives 3 and "beta" gives 0. Stopping once the value
        // passes 1000000 keeps a long run of digits from overflowing.
        for (char c : part) {
            if (c < '0' || c > '9') break;
            value = value * 10 + (c - '0');
            if (value > 1000000) break;
        }
        numbers.push_back(value);
    }
    return numbers;
}

}  // namespace

bool versionAtLeast(const std::string& version, const std::string& minimum) {
    auto numbers = versionNumbers(version);
    auto floor = versionNumbers(minimum);
    const auto length = std::max(numbers.size(), floor.size());
    // Vectors compare element by element and a shorter equal prefix sorts lower, so without the
    // padding "10" would be earlier than "10.0".
    numbers.resize(length, 0);
    floor.resize(length, 0);
    return numbers >= floor;
}

}  // namespace plat
