#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>
#include <vector>

namespace plat {

struct AuthorityStoreFree {
    void operator()(X509_STORE* store) const;
};
using AuthorityStore = std::unique_ptr<X509_STORE, AuthorityStoreFree>;

// The authorities a TLS check trusts, made once and shared by every connection: the extra files read
// at once, the system's hashed folder looked up one issuer at a time, and the system's bundle (a few
// hundred certificates, slow to parse) read whole only when a check finds an issuer in neither.
// Null when OpenSSL cannot make a store. Files that do not read are logged and left out.
AuthorityStore makeAuthorityStore(const std::vector<std::string>& files, const std::string& systemBundle,
                                  const std::string& systemFolder);

}  // namespace plat
