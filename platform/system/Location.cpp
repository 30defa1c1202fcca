#include "platform/system/Location.h"

#include <cmath>

#include "platform/core/BuildSettings.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"

namespace plat {
namespace {

// The authorization decided in this process; fresh singletons start undecided.
struct AuthorizationState {
    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
};

AuthorizationState& authorizationState() {
    return sharedInstance<AuthorizationState>();
}

const Json& locationSetting() {
    return BuildSettings::shared().value("location");
}

std::optional<double> finiteNumber(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    double value = it->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

AuthorizationStatus configuredAnswer() {
    const Json& setting = locationSetting();
    if (setting.is_object()) {
        auto it = setting.find("authorization");
        if (it != setting.end() && it->is_string()) {
            const std::string& answer = it->get_ref<const std::string&>();
            if (answer == "denied") return AuthorizationStatus::Denied;
            if (answer == "restricted") return AuthorizationStatus::Restricted;
            if (answer == "always") return AuthorizationStatus::AuthorizedAlways;
        }
    }
    return AuthorizationStatus::AuthorizedWhenInUse;
}

bool authorized(AuthorizationStatus status) {
    return status == AuthorizationStatus::AuthorizedAlways ||
           status == AuthorizationStatus::AuthorizedWhenInUse;
}

}  // namespace

std::shared_ptr<LocationManager> LocationManager::create() {
    return std::shared_ptr<LocationManager>(new LocationManager());
}

LocationManager::~LocationManager() = default;

bool LocationManager::locationServicesEnabled() {
    const Json& setting = locationSetting();
    if (setting.is_object()) {
        auto it = setting.find("enabled");
        if (it != setting.end() && it->is_boolean()) return it->get<bool>();
    }
    return true;
}

AuthorizationStatus LocationManager::authorizationStatus() {
    return authorizationState().status;
}

std::optional<Location> LocationManager::configuredLocation() {
    const Json& setting = locationSetting();
    auto latitude = finiteNumber(setting, "latitude");
    auto longitude = finiteNumber(setting, "longitude");
    if (!latitude || !longitude || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180)
        return std::nullopt;
    Location location;
    location.coordinate = {*latitude, *longitude};
    location.altitude = finiteNumber(setting, "altitude").value_or(0);
    location.horizontalAccuracy = finiteNumber(setting, "accuracy").value_or(kLocationAccuracyHundredMeters);
    location.verticalAccuracy = -1;
    location.timestamp = Date::now();
    return location;
}

void LocationManager::requestWhenInUseAuthorization() {
    ASSERT_MAIN_THREAD();
    auto& state = authorizationState();
    if (state.status == AuthorizationStatus::NotDetermined) state.status = configuredAnswer();
    const AuthorizationStatus status = state.status;
    RunLoop::main().post([weak = weak_from_this(), status] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate.lock()) d->locationManagerDidChangeAuthorizationStatus(*self, status);
    });
}

void LocationManager::startUpdatingLocation() {
    ASSERT_MAIN_THREAD();
    updating_ = true;
    const unsigned generation = ++generation_;
    RunLoop::main().post([weak = weak_from_this(), generation] {
        auto self = weak.lock();
        if (!self || !self->updating_ || self->generation_ != generation) return;
        self->deliverFix();
    });
}

void LocationManager::stopUpdatingLocation() {
    ASSERT_MAIN_THREAD();
    updating_ = false;
    ++generation_;
}

void LocationManager::deliverFix() {
    auto d = delegate.lock();
    if (!d) return;
    const AuthorizationStatus status = authorizationStatus();
    if (status == AuthorizationStatus::Denied || status == AuthorizationStatus::Restricted) {
        d->locationManagerDidFailWithError(*this,
                                           Error{kLocationErrorDomain, kLocationErrorDenied, "denied"});
        return;
    }
    if (!locationServicesEnabled() || !authorized(status)) {
        // Not decided yet: updates without authorization wait, as on the platform.
        if (!locationServicesEnabled()) LOG_DEBUG("location services are off");
        return;
    }
    auto location = configuredLocation();
    if (!location) {
        d->locationManagerDidFailWithError(
            *this, Error{kLocationErrorDomain, kLocationErrorLocationUnknown, "no position known"});
        return;
    }
    d->locationManagerDidUpdateLocations(*this, {*location});
}

}  // namespace plat
