/*
 * Makes two shared HTTP sessions from the default configuration. One completes on a serial queue
 * and may list the test portal's host as accepting an invalid certificate; the other completes on
 * a concurrent queue and lists no such host.
 */
#include "captive/UnsafeURLSession.h"

#include "platform/core/BuildSettings.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/HttpSession.h"

namespace {

struct WisprSession {
    std::shared_ptr<plat::HttpSession> session =
        plat::HttpSession::create(plat::HttpSessionConfiguration::defaultConfiguration(), nullptr,
                                  plat::DispatchQueue::concurrent("WisprSessionQueue", 2));
};

}  // namespace

UnsafeURLSession& UnsafeURLSession::sharedInstance() {
    return plat::sharedInstance<UnsafeURLSession>();
}

UnsafeURLSession::UnsafeURLSession() {
    // The settings are read here alone, so a later change does not reach a session already made.
    auto configuration = plat::HttpSessionConfiguration::defaultConfiguration();
    const auto& settings = plat::BuildSettings::shared();
    auto testHost = settings.string("testPortalHost");
    if (settings.boolean("allowTestPortalInvalidCertificate") && !testHost.empty())
        configuration.hostsAcceptingInvalidCertificates.push_back(testHost);
    session_ = plat::HttpSession::create(std::move(configuration), nullptr,
                                         plat::DispatchQueue::serial("UnsafeURLSessionQueue"));
}

std::shared_ptr<plat::HttpSession> wisprSharedSession() {
    return plat::sharedInstance<WisprSession>().session;
}
