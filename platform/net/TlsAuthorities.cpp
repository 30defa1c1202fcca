#include "platform/net/TlsAuthorities.h"

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include <mutex>

#include "platform/core/Log.h"

namespace plat {
namespace {

struct BundleOnDemand {
    std::string path;
    std::once_flag read;
};

void freeBundle(void*, void* bundle, CRYPTO_EX_DATA*, int, long, void*) {
    delete static_cast<BundleOnDemand*>(bundle);
}

int bundleIndex() {
    static const int index = X509_STORE_get_ex_new_index(0, nullptr, nullptr, nullptr, &freeBundle);
    return index;
}

// The issuer from the loaded authorities and the folder, else from the bundle, read the first time
// an issuer is missing.
int issuerReadingBundle(X509** issuer, X509_STORE_CTX* ctx, X509* cert) {
    const int found = X509_STORE_CTX_get1_issuer(issuer, ctx, cert);
    if (found != 0) return found;
    X509_STORE* store = X509_STORE_CTX_get0_store(ctx);
    auto* bundle =
        store ? static_cast<BundleOnDemand*>(X509_STORE_get_ex_data(store, bundleIndex())) : nullptr;
    if (!bundle) return 0;
    bool readNow = false;
    std::call_once(bundle->read, [&] {
        readNow = true;
        if (X509_STORE_load_file(store, bundle->path.c_str()) != 1)
            LOG_WARN("cannot read the system's authorities at {}", bundle->path);
        ERR_clear_error();
    });
    return readNow ? X509_STORE_CTX_get1_issuer(issuer, ctx, cert) : 0;
}

}  // namespace

void AuthorityStoreFree::operator()(X509_STORE* store) const {
    X509_STORE_free(store);
}

AuthorityStore makeAuthorityStore(const std::vector<std::string>& files, const std::string& systemBundle,
                                  const std::string& systemFolder) {
    AuthorityStore store(X509_STORE_new());
    if (!store) return nullptr;
    for (const auto& file : files)
        if (X509_STORE_load_file(store.get(), file.c_str()) != 1)
            LOG_WARN("cannot read the authority file {}", file);
    if (!systemFolder.empty()) X509_STORE_load_path(store.get(), systemFolder.c_str());
    if (bundleIndex() < 0) return nullptr;
    auto* bundle = new BundleOnDemand{systemBundle, {}};
    if (X509_STORE_set_ex_data(store.get(), bundleIndex(), bundle) != 1) {
        delete bundle;
        return nullptr;
    }
    X509_STORE_set_get_issuer(store.get(), &issuerReadingBundle);
    // What curl sets on the stores it makes itself.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    ERR_clear_error();  // a file that did not load must not fail the next handshake
    return store;
}

}  // namespace plat
