/*
 * Builds a two-link certificate chain in memory with OpenSSL and hands it out as PEM text, which a
 * second call can store on disk. The authority is made and signed first, then the server
 * certificate, which takes its issuer name and key identifier from it. For both, the order is key,
 * fields, extensions, signature. Failed OpenSSL calls end in an exception, and the unique_ptr
 * owners release what was made so far.
 */
#include "tools/sim/TestCertificates.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

#include "platform/core/Files.h"

namespace sim {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct BnFree {
    void operator()(BIGNUM* p) const { BN_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using CertPtr = std::unique_ptr<X509, X509Free>;

// ERR_get_error takes the oldest entry of the thread's error queue; "no detail" stays when the
// queue is empty. The rest is cleared so that a later failure does not report a stale reason.
[[noreturn]] void fail(const std::string& what) {
    char reason[256] = "no detail";
    if (unsigned long code = ERR_get_error()) ERR_error_string_n(code, reason, sizeof reason);
    ERR_clear_error();
    throw std::runtime_error("test certificates: " + what + ": " + reason);
}

void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// P-256 keys: made in microseconds, so every simulator can afford its own authority.
KeyPtr newKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

// The context names both certificates because some values are computed from them: "hash" digests
// the public key of `cert`, and "keyid:always" copies the subject key identifier of `issuer`. So
// the key must be set first, and the issuer must already carry its own identifier.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "certificate extension");
    bool added = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so ours is freed in either case, and before check can throw.
    X509_EXTENSION_free(ext);
    check(added, "certificate extension");
}

void setRandomSerial(X509* cert) {
    std::unique_ptr<BIGNUM, BnFree> serial(BN_new());
    // 63 bits fit in eight bytes with the top bit clear, so the encoded serial stays positive
    // without a padding byte.
    check(serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1, "serial number");
    check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert)) != nullptr, "serial number");
}

// `issuer` null: self-signed by `key`.
CertPtr makeCertificate(const std::string& commonName, EVP_PKEY* key, X509* issuer) {
    CertPtr cert(X509_new());
    check(cert != nullptr, "certificate");
    X509* c = cert.get();
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    check(X509_set_version(c, 2) == 1, "certificate version");
    setRandomSerial(c);
    // An hour of slack so a clock a little behind still accepts it.
    check(X509_gmtime_adj(X509_getm_notBefore(c), -3600) != nullptr, "validity");
    check(X509_gmtime_adj(X509_getm_notAfter(c), 60L * 60 * 24 * 365) != nullptr, "validity");
    check(X509_set_pubkey(c, key) == 1, "public key");
    // The name belongs to the certificate, so entries added here change it in place. They must be
    // there before the issuer is set, since a self-signed certificate copies this same name.
    X509_NAME* name = X509_get_subject_name(c);
    auto text = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, text("Velmora simulator"), -1, -1, 0) == 1,
          "name");
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, text(commonName.c_str()), -1, -1, 0) == 1,
          "name");
    check(X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name) == 1, "issuer");
    return cert;
}

// Comes last for a certificate: the signature covers the extensions, so adding one afterwards
// would break it. X509_sign returns the signature's length, hence the test for more than zero.
void sign(X509* cert, EVP_PKEY* key) {
    check(X509_sign(cert, key, EVP_sha256()) > 0, "signature");
}

// Only characters that may stand in a DNS name; anything else could smuggle in further entries.
bool isSafeDnsName(const std::string& name) {
    if (name.empty() || name.size() > 253) return false;
    for (char ch : name) {
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                  ch == '.' || ch == '-' || ch == '*' || ch == '_';
        if (!ok) return false;
    }
    return true;
}

template <class Write>
std::string pem(Write write) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    check(bio && write(bio.get()) == 1, "PEM encoding");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

void writeFile(const std::filesystem::path& path, const std::string& bytes, mode_t mode) {
    if (!plat::writeFileAtomically(path, bytes, mode))
        throw std::runtime_error("test certificates: cannot write " + path.string());
}

}  // namespace

TestCertificates makeTestCertificates(const std::vector<std::string>& dnsNames) {
    KeyPtr caKey = newKey();
    CertPtr ca = makeCertificate("Velmora simulator test authority", caKey.get(), nullptr);
    // pathlen:0 lets this authority sign server certificates but no further authority below it.
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    addExtension(ca.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    sign(ca.get(), caKey.get());

    std::string altNames;
    std::string commonName = "localhost";
    for (const auto& name : dnsNames) {
        if (!isSafeDnsName(name)) continue;
        // The common name can come only from the first accepted name: {"ws.test", "*.test"} gives
        // "ws.test", while the reverse order leaves "localhost", because altNames is no longer
        // empty at the second name.
        if (altNames.empty() && name.find('*') == std::string::npos) commonName = name;
        altNames += "DNS:" + name + ",";
    }
    altNames += "DNS:localhost,IP:127.0.0.1";

    KeyPtr serverKey = newKey();
    CertPtr server = makeCertificate(commonName, serverKey.get(), ca.get());
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    addExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
    addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    addExtension(server.get(), ca.get(), NID_subject_alt_name, altNames);
    sign(server.get(), caKey.get());

    TestCertificates out;
    // The authority's private key is not handed out and is freed on return, so nothing more can be
    // signed by it.
    out.caPem = pem([&](BIO* b) { return PEM_write_bio_X509(b, ca.get()); });
    out.certPem = pem([&](BIO* b) { return PEM_write_bio_X509(b, server.get()); });
    out.keyPem = pem([&](BIO* b) {
        return PEM_write_bio_PrivateKey(b, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return out;
}

std::filesystem::path writeTestCertificates(const TestCertificates& certificates,
                                            const std::filesystem::path& dir) {
    // Three separate writes: when one throws, the files written before it stay in `dir`.
    writeFile(dir / "server.pem", certificates.certPem, 0644);
    writeFile(dir / "key.pem", certificates.keyPem, 0600);
    writeFile(dir / "ca.pem", certificates.caPem, 0644);
    return dir / "ca.pem";
}

}  // namespace sim
