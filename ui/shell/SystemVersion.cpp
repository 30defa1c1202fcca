/*
 * Turns dotted version strings into lists of integers and compares the lists from the left, so the
 * first differing part decides.
 */
#include "ui/shell/SystemVersion.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/system/Device.h"

namespace {

std::vector<long> versionNumbers(const std::string& version) {
    std::vector<long> numbers;
    std::stringstream stream(version);
    std::string part;
    while (std::getline(stream, part, '.')) {
        long value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') break;
            value = value * 10 + (c - '0');
            // Stopping here keeps the value at 10000009 or less, so a long run of digits cannot
            // overflow.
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
    // Zero padding makes "9" equal to "9.0"; unpadded, the shorter list would compare as earlier.
    numbers.resize(length, 0);
    floor.resize(length, 0);
    return numbers >= floor;
}

bool systemVersionAtLeast(const std::string& minimum) {
    return versionAtLeast(plat::Device::current().systemVersion(), minimum);
}
