#pragma once

#include <string>

#include "platform/core/Json.h"

namespace sim {

class Simulator;

// The personal centre's side of the web service that the account service lacks: the avatar of the
// session's account (GET api/account/avatar: the uploaded picture, else a picture drawn from the
// phone number; 401 without a session), the feedback (POST api/feedback/user, {"content": text}) and
// the problem report (POST api/feedback/crashReport, a form with a "file" part; 400 without one), both
// 401 without a session, and the terms and troubleshooting pages on the web host over plain HTTP. Tests
// shape faults with the web service's serve helpers.
void installPersonalEndpoints(Simulator& simulator);

// The achievements of the session's account (GET api/account/achievement/general, 401 without a
// session): a day and a half online, 3.5 GB, 57 days.
plat::Json sampleAchievements();

// The host of the terms page (the build's "termsHost").
inline constexpr const char* kTermsHost = "www.velmora.test";
// The terms page's HTML.
std::string termsPage();

// A drawn avatar (PNG): the initial digits of `seed` on a colour of its own, the same for one seed.
std::string drawnAvatar(const std::string& seed, int size = 160);

// Device records of an account with every status and login state: pending, approved and denied
// devices, one signed in now, one without a name, one whose last login failed.
plat::Json sampleDevices();
// The demo account's devices: the sample's, their sign-ins dated up to yesterday, and none pending
// signed in (a device waits for approval before it can sign in).
plat::Json demoDevices();
// A filled profile.
plat::Json sampleProfile();

// The demo's account: one the captive portals and the web service accept with `password` (a change in
// the app holds for both), whose web-service account holds the sample devices.
void seedDemoAccount(Simulator& simulator, const std::string& phone, const std::string& password);

}  // namespace sim
