// The keyed archive of the oldest account layout, binary or XML property list, as read from the
// keychain item's data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "module/account/VLMLegacyKeychainItem.h"

namespace {

std::string& home() {
    static std::string path;
    return path;
}

// An item of an empty keychain in a private home, so that no real keychain is read.
VLMLegacyKeychainItem& item() {
    static std::unique_ptr<VLMLegacyKeychainItem> shared = [] {
        home() = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        if (!mkdtemp(home().data())) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(home(), ignored);
        });
        setenv("VELMORA_HOME", home().c_str(), 1);
        return std::make_unique<VLMLegacyKeychainItem>("fuzz.account", std::nullopt);
    }();
    return *shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VLMLegacyKeychainItem& account = item();
    if (!account.keychainItemData) std::abort();
    account.keychainItemData->data.assign(reinterpret_cast<const char*>(data), size);
    account.readData();
    return 0;
}
