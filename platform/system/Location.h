#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Time.h"
#include "platform/text/Date.h"

// One-shot and continuous location fixes. The position comes from the "location" build setting
// ({"latitude", "longitude", "accuracy"}, optionally "altitude", "enabled" and "authorization") when it
// has one, else from the desktop's location service (GeoClue2 on the system bus) where it answers;
// with neither a started fix reports "location unknown".
namespace plat {

struct LocationCoordinate {
    double latitude = 0;
    double longitude = 0;
};

struct Location {
    LocationCoordinate coordinate;
    double altitude = 0;
    // Metres; negative means the position is not valid.
    double horizontalAccuracy = -1;
    double verticalAccuracy = -1;
    Date timestamp;
};

enum class AuthorizationStatus : int {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4,
};

inline constexpr const char* kLocationErrorDomain = "plat.location";
enum LocationErrorCode : long {
    kLocationErrorLocationUnknown = 0,  // no position right now; the fix keeps trying
    kLocationErrorDenied = 1,           // the person refused location access
};

inline constexpr double kLocationAccuracyBest = -1;
inline constexpr double kLocationAccuracyNearestTenMeters = 10;
inline constexpr double kLocationAccuracyHundredMeters = 100;

class LocationManager;

// Every callback runs on the main loop.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateLocations(LocationManager& /*manager*/,
                                                   const std::vector<Location>& /*locations*/) {}
    virtual void locationManagerDidFailWithError(LocationManager& /*manager*/, const Error& /*error*/) {}
    virtual void locationManagerDidChangeAuthorizationStatus(LocationManager& /*manager*/,
                                                             AuthorizationStatus /*status*/) {}
};

// A location manager: ask for authorization, start and stop updates. Main thread only.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> create();
    ~LocationManager();

    // Off when the setting says "enabled": false.
    static bool locationServicesEnabled();
    static AuthorizationStatus authorizationStatus();
    // This platform always offers the when-in-use request.
    static bool canRequestWhenInUseAuthorization() { return true; }

    std::weak_ptr<LocationManagerDelegate> delegate;
    double desiredAccuracy = kLocationAccuracyBest;

    // Asks once; the answer comes from the setting's "authorization" ("denied", "restricted",
    // "always"; when in use otherwise). The delegate hears the resulting status on the main loop,
    // also when it was decided before.
    void requestWhenInUseAuthorization();
    // Reports the configured position (time-stamped now) on the main loop, "location unknown" when
    // there is none, "denied" when access was refused.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return updating_; }

    // The position the settings give, time-stamped now; nothing without one.
    static std::optional<Location> configuredLocation();
    // Whether a fix without a position in the settings asks the desktop's location service (on by
    // default; the test fixture turns it off so that no test reaches the desktop by accident).
    static void setDesktopLocationEnabled(bool enabled);
    static bool desktopLocationEnabled();
    // Asks the location service on the system bus for one position, waiting at most `wait` for it;
    // nothing when there is no service, it refuses or it knows no position. Blocks: never on the main
    // loop.
    static std::optional<Location> queryDesktopLocation(Seconds wait);

private:
    LocationManager() = default;
    void deliverFix();
    // The fix, or "location unknown" without one.
    void reportFix(const std::optional<Location>& location);

    bool updating_ = false;
    unsigned generation_ = 0;  // a stop or restart makes earlier scheduled deliveries stale
};

}  // namespace plat
