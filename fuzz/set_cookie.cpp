// Set-Cookie values of an answer, stored and sent back. The first line is the address that answered,
// every further line one Set-Cookie value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/CookieStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    auto url = plat::Url::parse(input.substr(0, newline));
    if (!url) url = plat::Url::parse("http://portal.example.com/auth/login");
    std::vector<std::string> values;
    while (newline != std::string_view::npos && !input.empty()) {
        input = input.substr(input.find('\n') + 1);
        values.emplace_back(input.substr(0, input.find('\n')));
        if (input.find('\n') == std::string_view::npos) break;
    }

    for (const auto& value : values) {
        auto cookie = plat::CookieStore::parseSetCookie(value, *url, 1.0e9);
        if (!cookie) continue;
        if (cookie->name.empty() || cookie->domain.empty() || cookie->path.empty() || cookie->path[0] != '/')
            std::abort();
        if (cookie->secure != url->isTls()) std::abort();
    }
    plat::CookieStore store;
    store.setCookiesFromHeaders(values, *url);
    if (auto header = store.cookieHeader(*url);
        header && header->size() > plat::CookieStore::kMaxCookieHeaderBytes)
        std::abort();
    if (store.allCookies().size() > plat::CookieStore::kMaxCookies) std::abort();
    for (const auto& cookie : store.allCookies()) {
        // Whatever was stored goes back to the address that set it, or to one below its path.
        if (auto below = url->resolving(cookie.path)) store.cookiesForUrl(*below);
    }
    return 0;
}
