// The files the program keeps and reads back at its next start, as a crash, a full disk or another
// program may have left them. The first byte picks the reader ('a' user defaults, 'b' a keychain
// group file, 'c' a URL-cache entry, 'd' the cookie file, 'e' the settings file; any other byte by its
// remainder); the rest is the file's content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/net/CookieStore.h"
#include "platform/net/UrlCache.h"
#include "platform/storage/KeychainBackend.h"
#include "platform/storage/UserDefaults.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kReaders = 5;
constexpr const char* kCachedAddress = "http://cache.velmora.test/feed?x=1";

void check(bool holds) {
    if (!holds) std::abort();
}

// A private home, so that no real file is read or written. The path is never destroyed: the clean-up,
// registered while it is made, runs after the destructors of statics made before it returned.
const fs::path& home() {
    static const fs::path* const path = [] {
        std::string dir = (fs::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        if (!mkdtemp(dir.data())) std::abort();
        auto* made = new fs::path(dir);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(home(), ignored);
        });
        setenv("VELMORA_HOME", dir.c_str(), 1);
        return made;
    }();
    return *path;
}

// The file the URL cache keeps for kCachedAddress, found by storing an entry there once.
const fs::path& cacheEntryFile() {
    static const fs::path file = [] {
        const fs::path dir = home() / "url-cache";
        plat::UrlCache cache(dir);
        plat::CachedUrlResponse entry;
        entry.response.url = *plat::Url::parse(kCachedAddress);
        entry.response.statusCode = 200;
        entry.body = "{}";
        cache.storeCachedResponse(entry, plat::HttpRequest(entry.response.url));
        plat::DispatchQueue::joinAllWorkers();  // the entry is written on a worker queue
        for (const auto& f : fs::directory_iterator(dir)) return f.path();
        std::abort();
    }();
    return file;
}

// Empties a folder between inputs: files moved aside as damaged would pile up.
void clear(const fs::path& dir) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored))
        if (entry.path() != cacheEntryFile()) fs::remove_all(entry.path(), ignored);
}

void read(unsigned reader, const std::string& content) {
    switch (reader) {
        case 0: {
            const fs::path file = plat::Paths::userDefaultsFile();
            clear(file.parent_path());
            check(plat::writeFileAtomically(file, content));
            plat::UserDefaults defaults;
            defaults.objectForKey("a");
            defaults.stringForKey("b");
            defaults.setString("after", "fuzz");  // a write after a damaged file never loses it
            break;
        }
        case 1: {
            const fs::path dir = plat::Paths::keychainDir();
            clear(dir);
            check(plat::writeFileAtomically(dir / "fuzz.group.keychain.json", content));
            auto backend = plat::keychain::makeFileBackend();
            std::vector<plat::KeychainItem> items;
            backend->findAll({}, &items, false);
            for (const auto& item : items) check(item.accessGroup == "fuzz.group");
            break;
        }
        case 2: {
            check(plat::writeFileAtomically(cacheEntryFile(), content));
            plat::UrlCache cache(cacheEntryFile().parent_path());
            if (auto entry = cache.cachedResponse(plat::HttpRequest(*plat::Url::parse(kCachedAddress))))
                check(entry->response.statusCode >= 0 && entry->response.statusCode <= 999);
            break;
        }
        case 3: {
            const fs::path dir = home() / "cookies";
            clear(dir);
            check(plat::writeFileAtomically(dir / "Cookies.json", content));
            plat::CookieStore store(dir / "Cookies.json");
            for (const auto& cookie : store.allCookies())
                check(!cookie.name.empty() && !cookie.domain.empty());
            store.cookieHeader(*plat::Url::parse("https://ws.velmora.test/api/x"));
            break;
        }
        default: {
            const fs::path file = home() / "settings.json";
            check(plat::writeFileAtomically(file, content));
            setenv("VELMORA_SETTINGS", file.c_str(), 1);
            plat::BuildSettings::shared().reload();
            plat::BuildSettings::shared().strings("connectTo");
            unsetenv("VELMORA_SETTINGS");
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    home();
    const unsigned reader = static_cast<std::uint8_t>(data[0] - 'a') % kReaders;
    read(reader, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
