/*
 * Holds the name of a radio access technology as optional text, which one caller sets and others
 * read back, and gives the identifier strings for it.
 */
#pragma once

#include <optional>
#include <string>

// The cellular radio. This machine has none, so the radio technology is nothing unless a test sets one.
namespace plat {

// The platform's identifiers of radio access technologies.
inline constexpr const char* kRadioAccessTechnologyGPRS = "CTRadioAccessTechnologyGPRS";
inline constexpr const char* kRadioAccessTechnologyEdge = "CTRadioAccessTechnologyEdge";
inline constexpr const char* kRadioAccessTechnologyWCDMA = "CTRadioAccessTechnologyWCDMA";
inline constexpr const char* kRadioAccessTechnologyHSDPA = "CTRadioAccessTechnologyHSDPA";
inline constexpr const char* kRadioAccessTechnologyHSUPA = "CTRadioAccessTechnologyHSUPA";
inline constexpr const char* kRadioAccessTechnologyCDMA1x = "CTRadioAccessTechnologyCDMA1x";
inline constexpr const char* kRadioAccessTechnologyCDMAEVDORev0 = "CTRadioAccessTechnologyCDMAEVDORev0";
inline constexpr const char* kRadioAccessTechnologyCDMAEVDORevA = "CTRadioAccessTechnologyCDMAEVDORevA";
inline constexpr const char* kRadioAccessTechnologyCDMAEVDORevB = "CTRadioAccessTechnologyCDMAEVDORevB";
inline constexpr const char* kRadioAccessTechnologyeHRPD = "CTRadioAccessTechnologyeHRPD";
inline constexpr const char* kRadioAccessTechnologyLTE = "CTRadioAccessTechnologyLTE";

class Telephony {
public:
    static Telephony& shared();
    // Returns a copy, so text already handed out doesn't change when the setter runs later.
    std::optional<std::string> currentRadioAccessTechnology() const { return technology_; }
    // Takes any text: it is not compared with the constants above. Passing nullopt goes back to
    // having no technology.
    void setCurrentRadioAccessTechnology(std::optional<std::string> technology) {
        technology_ = std::move(technology);
    }
    // An object built directly starts with no technology and keeps its own value, apart from the
    // one shared() returns.
    Telephony() = default;  // use shared()

private:
    std::optional<std::string> technology_;
};

}  // namespace plat
