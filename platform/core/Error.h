#pragma once

#include <string>

namespace plat {

// A failure handed to a callback, never thrown across a module boundary.
struct Error {
    std::string domain;
    long code = 0;
    std::string localizedFailureReason;

    bool operator==(const Error&) const = default;
};

}  // namespace plat
