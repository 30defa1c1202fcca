#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sim {

// A throw-away certificate authority and one server certificate signed by it, made fresh for each
// simulator so that clients validate TLS in the standard way against an authority they were given.
struct TestCertificates {
    std::string caPem;
    std::string certPem;
    std::string keyPem;  // the server's private key
};

// `dnsNames` become the server certificate's subjectAltNames (wildcards such as "*.velmora.test"
// allowed; names with other characters than a DNS name's are left out), and 127.0.0.1 is added as an
// address. Throws std::runtime_error when OpenSSL fails.
TestCertificates makeTestCertificates(const std::vector<std::string>& dnsNames);

// Writes ca.pem, server.pem and key.pem (readable by the user only) into `dir`; returns ca.pem's path.
// Throws std::runtime_error when a file cannot be written.
std::filesystem::path writeTestCertificates(const TestCertificates& certificates,
                                            const std::filesystem::path& dir);

}  // namespace sim
