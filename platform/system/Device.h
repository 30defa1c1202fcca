#pragma once

#include <optional>
#include <string>

// The device: identifiers, model and system texts, interface idiom. Values a test needs to choose can
// be set; fresh singletons read the machine again.
namespace plat {

enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

class Device {
public:
    static Device& current();

    // Stable for this machine and user: UUID text (upper case) derived from the machine id, or
    // nothing when the machine has none.
    std::optional<std::string> identifierForVendor() const;
    // This platform has no advertising identifier.
    std::optional<std::string> advertisingIdentifier() const;
    // The hardware model identifier ("x86_64"), like the system value "hw.machine".
    std::string model() const;
    // The kind of device as a person would name it.
    std::string localizedModel() const { return "PC"; }
    std::string systemName() const;
    // The distribution's version ("12"), falling back to the kernel release.
    std::string systemVersion() const;
    UserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }

    void setIdentifierForVendor(std::optional<std::string> value) { identifierForVendor_ = std::move(value); }
    void setAdvertisingIdentifier(std::optional<std::string> value) {
        advertisingIdentifier_ = std::move(value);
    }
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom) { idiom_ = idiom; }
    void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }

    Device();  // use current()

private:
    std::optional<std::string> identifierForVendor_;
    std::optional<std::string> advertisingIdentifier_;
    std::string model_;
    std::string systemName_;
    std::string systemVersion_;
    UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
};

// Whether `version` is `minimum` or later, compared number by number ("10.0" is later than "9.0");
// a part that is not a number counts as 0.
bool versionAtLeast(const std::string& version, const std::string& minimum);

}  // namespace plat
