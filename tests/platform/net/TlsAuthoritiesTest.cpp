/*
 * Checks which certificate authorities a store built by plat::makeAuthorityStore accepts, using
 * certificates generated during the test. A case writes an extra file and perhaps a bundle into
 * the fixture's home, builds the store from their paths, and lets OpenSSL verify the server's
 * certificate twice. The bundle is deleted between the two checks, so a case that relies on it can
 * pass the second one only on what the store already holds.
 */
#include "platform/net/TlsAuthorities.h"

#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Files.h"
#include "tests/support/CaseName.h"
#include "tests/support/PlatformFixture.h"
#include "tools/sim/TestCertificates.h"

namespace vtest {
namespace {

namespace fs = std::filesystem;

struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct CtxFree {
    void operator()(X509_STORE_CTX* ctx) const { X509_STORE_CTX_free(ctx); }
};

// Whether the store takes the server's certificate as issued by an authority it trusts.
bool verifies(X509_STORE* store, const std::string& serverPem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(serverPem.data(), int(serverPem.size())),
                                                  &BIO_free);
    std::unique_ptr<X509, X509Free> server(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    std::unique_ptr<X509_STORE_CTX, CtxFree> ctx(X509_STORE_CTX_new());
    // A certificate that does not parse gives a null server and counts as not verified, the same
    // answer as for an unknown authority. The context only borrows the store and the certificate,
    // so it is declared last and freed first.
    if (!server || !ctx || X509_STORE_CTX_init(ctx.get(), store, server.get(), nullptr) != 1) return false;
    return X509_verify_cert(ctx.get()) == 1;
}

struct Case {
    const char* name;
    bool inExtraFile;     // the server's authority among the extra files
    bool inSystemBundle;  // ... in the system's bundle
    bool bundleExists;
    bool verified;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class TlsAuthoritiesTest : public PlatformFixture, public ::testing::WithParamInterface<Case> {};

// The system's bundle is read only when a check needs it and then kept: the second check, after the
// bundle is gone, still finds the authority.
TEST_P(TlsAuthoritiesTest, TrustsTheExtraFilesThenTheSystemBundle) {
    const Case& c = GetParam();
    const auto server = sim::makeTestCertificates({"ws.velmora.test"});
    const auto stranger = sim::makeTestCertificates({"other.velmora.test"});
    const fs::path extra = home() / "extra.pem", bundle = home() / "bundle.pem", folder = home() / "certs";
    fs::create_directories(folder);
    // The extra file is written in every case, with the stranger's authority where the server's is
    // not wanted, so a refusal cannot come from a missing file.
    ASSERT_TRUE(plat::writeFileAtomically(extra, c.inExtraFile ? server.caPem : stranger.caPem));
    // The stranger's authority comes first, so system_bundle passes only if reading goes on past
    // the first certificate.
    if (c.bundleExists) {
        ASSERT_TRUE(plat::writeFileAtomically(
            bundle, stranger.caPem + "\n" + (c.inSystemBundle ? server.caPem : std::string())));
    }

    auto store = plat::makeAuthorityStore({extra.string()}, bundle.string(), folder.string());
    ASSERT_TRUE(store);
    EXPECT_EQ(verifies(store.get(), server.certPem), c.verified);
    fs::remove(bundle);
    EXPECT_EQ(verifies(store.get(), server.certPem), c.verified);
}

INSTANTIATE_TEST_SUITE_P(Cases, TlsAuthoritiesTest,
                         ::testing::Values(Case{"extra_file", true, false, true, true},
                                           Case{"system_bundle", false, true, true, true},
                                           Case{"nowhere", false, false, true, false},
                                           Case{"bundle_missing", false, true, false, false}),
                         CaseName{});

}  // namespace
}  // namespace vtest
