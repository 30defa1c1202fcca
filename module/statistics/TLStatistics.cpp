/*
 * Collects usage records in memory and uploads them as a zipped JSON file. The static calls work
 * on one shared instance, which startWithAppkey creates; most others look up an existing instance
 * and do nothing without one. Page views and timed events wait in maps by name until they are
 * ended, then move to the lists in `info`. Leaving the active state, or pushStatistics(), starts a
 * push: the model is archived, read back, cleared and posted.
 */
#include "module/statistics/TLStatistics.h"

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "module/statistics/TLDeviceInformation.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Files.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"
#include "platform/storage/Zip.h"
#include "platform/system/Application.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kArchiveName = "statistics.zip";
constexpr const char* kEntryName = "statistics.json";
constexpr const char* kUploadPath = "api/feedback/operations";
constexpr const char* kDefaultChannel = "App Store";

// Page views and timed events: one open entry a name, started now, replacing one still open.
template <class Entry>
void openTimed(std::map<std::string, Entry>& open, const std::string& name) {
    Entry entry;
    entry.event_name = name;
    entry.event_start = plat::Date::now();
    // A second begin under the same name restarts the clock: begun at 0 s and again at 5 s, then
    // ended at 9 s, the entry covers 4 s.
    open[name] = std::move(entry);
}

// Ends the open entry of `name`, if any, now and hands it to `done`.
template <class Entry, class Done>
void closeTimed(std::map<std::string, Entry>& open, const std::string& name, Done done) {
    auto it = open.find(name);
    // An end without a matching begin is ignored, so nothing is recorded for it.
    if (it == open.end()) return;
    it->second.event_end = plat::Date::now();
    // `done` receives the entry before it is erased, so it must not remove that name from the map:
    // `it` is still used on the next line.
    done(std::move(it->second));
    open.erase(it);
}

}  // namespace

TLStatistics& TLStatistics::sharedInstance() {
    return plat::sharedInstance<TLStatistics>();
}

// Unlike sharedInstance(), this does not create the object, so callers have to handle an empty
// pointer.
std::shared_ptr<TLStatistics> TLStatistics::existingInstance() {
    return plat::existingSharedInstance<TLStatistics>();
}

TLStatistics::TLStatistics() {
    addNotifications();
    // The application's start time is the moment this object is created, so a late first
    // startWithAppkey call also gives a late start time.
    info.app_start.push_back(plat::Date::now());
}

TLStatistics::~TLStatistics() = default;

void TLStatistics::addNotifications() {
    auto& center = plat::NotificationCenter::defaultCenter();
    // The handlers capture a plain `this`, so the observations must not outlive the object.
    observations_[0] = center.addObserver(
        plat::kApplicationWillResignActiveNotification,
        [this](const plat::Notification&) { tl_ApplicationWillResignActiveNotification(); });
    observations_[1] = center.addObserver(
        plat::kApplicationDidBecomeActiveNotification,
        [this](const plat::Notification&) { tl_ApplicationDidBecomeActiveNotification(); });
}

void TLStatistics::tl_ApplicationDidBecomeActiveNotification() {
    ASSERT_MAIN_THREAD();
    info.app_toforeground.push_back(plat::Date::now());
    // A location fix is started on activation only after enableSystemAuthorization() has been
    // called.
    if (authorizationEnabled) info.startUpdatingDeviceLocation();
}

void TLStatistics::tl_ApplicationWillResignActiveNotification() {
    ASSERT_MAIN_THREAD();
    // Recorded before the push, so the upload that follows already contains this moment.
    info.app_tobackground.push_back(plat::Date::now());
    push();
}

// --- Facade ----------------------------------------------------------------------------------------

void TLStatistics::setEncryptEnabled(bool value) {
    ASSERT_MAIN_THREAD();
    // Without an instance the value is dropped, not remembered for later. The other setters built
    // on existingInstance() work the same way, so startWithAppkey has to come first.
    if (auto self = existingInstance()) self->encrypt = value;
}

void TLStatistics::startWithAppkey(const std::optional<std::string>& appKey) {
    ASSERT_MAIN_THREAD();
    if (!appKey) return;
    startWithAppkey(*appKey, 7, std::nullopt);
}

void TLStatistics::startWithAppkey(const std::string& appKey, int policy,
                                   const std::optional<std::string>& channelId) {
    ASSERT_MAIN_THREAD();
    // Uses sharedInstance() to create the object if needed, which also registers its observers. A
    // repeated call changes the key, policy and channel but keeps what has been recorded.
    TLStatistics& self = sharedInstance();
    self.reportPolicy = policy;
    self.info.appKey = appKey;
    // Both a missing and an empty channel fall back to the default.
    self.info.channel = channelId && !channelId->empty() ? *channelId : kDefaultChannel;
}

void TLStatistics::setLogSendInterval(double seconds) {
    ASSERT_MAIN_THREAD();
    if (auto self = existingInstance()) self->logSendInterval = seconds;
}

void TLStatistics::setUser(const std::string& user) {
    ASSERT_MAIN_THREAD();
    if (auto self = existingInstance()) self->info.user = user;
}

void TLStatistics::beginLogPageView(const std::string& pageName) {
    ASSERT_MAIN_THREAD();
    if (auto self = existingInstance()) openTimed(self->viewAccessTimeDic, pageName);
}

void TLStatistics::endLogPageView(const std::string& pageName) {
    ASSERT_MAIN_THREAD();
    auto self = existingInstance();
    if (!self) return;
    closeTimed(self->viewAccessTimeDic, pageName,
               [&](TLViewAccessTime view) { self->info.pageView.push_back(std::move(view)); });
}

void TLStatistics::record(TLEventInfo event) {
    info.eventList.push_back(std::move(event));
}

void TLStatistics::event(const std::string& name) {
    ASSERT_MAIN_THREAD();
    event(name, std::optional<plat::Json>());
}

void TLStatistics::event(const std::string& name, const std::string& label) {
    ASSERT_MAIN_THREAD();
    // An empty label counts as no attributes; the label "x" becomes {"label": "x"}.
    event(name, label.empty() ? std::optional<plat::Json>() : plat::Json{{"label", label}});
}

void TLStatistics::event(const std::string& name, const std::optional<plat::Json>& attributes) {
    ASSERT_MAIN_THREAD();
    auto self = existingInstance();
    if (!self) return;
    TLEventInfo entry;
    entry.event_name = name;
    // Only the start is set, so the event's JSON form has 0 as its "event_end". Events made by
    // beginEvent and endEvent carry both times.
    entry.event_start = plat::Date::now();
    // Attributes that are not a JSON object are left out, and the event is still recorded.
    if (attributes && attributes->is_object()) entry.event_para = *attributes;
    self->record(std::move(entry));
}

void TLStatistics::beginEvent(const std::string& name) {
    ASSERT_MAIN_THREAD();
    if (auto self = existingInstance()) openTimed(self->eventDic, name);
}

void TLStatistics::endEvent(const std::string& name) {
    ASSERT_MAIN_THREAD();
    auto self = existingInstance();
    if (!self) return;
    // The finished event joins the same list as the untimed ones, placed by when it ended and not
    // by when it began.
    closeTimed(self->eventDic, name, [&](TLEventInfo entry) { self->record(std::move(entry)); });
}

void TLStatistics::event(const std::string&, double) {}

void TLStatistics::event(const std::string&, const std::optional<plat::Json>&, double) {}

void TLStatistics::setLatitude(double latitude, double longitude) {
    ASSERT_MAIN_THREAD();
    plat::Location location;
    location.coordinate.latitude = latitude;
    location.coordinate.longitude = longitude;
    // Only the coordinate is filled in; the other fields of the location keep their defaults.
    setLocation(location);
}

void TLStatistics::setLocation(const plat::Location& location) {
    ASSERT_MAIN_THREAD();
    if (auto self = existingInstance()) self->info.location = location;
}

bool TLStatistics::isJailbroken() {
    return TLDeviceInformation::getJailBrokenState();
}

void TLStatistics::setAppVersion(const std::string& version) {
    ASSERT_MAIN_THREAD();
    if (auto self = existingInstance()) self->info.version = version;
}

void TLStatistics::enableSystemAuthorization() {
    ASSERT_MAIN_THREAD();
    if (auto self = existingInstance()) self->authorizationEnabled = true;
}

void TLStatistics::pushStatistics() {
    ASSERT_MAIN_THREAD();
    if (auto self = existingInstance()) self->push();
}

// --- Archive and upload ----------------------------------------------------------------------------

std::optional<std::string> TLStatistics::defaultCacheDirectory() {
    return plat::Paths::cachesDir().string();
}

bool TLStatistics::createStatFile(const std::optional<plat::Data>& data) {
    auto folder = defaultCacheDirectory();
    // Missing data leaves an archive from an earlier push untouched.
    if (!data || !folder) return false;
    return plat::writeZipArchive(fs::path(*folder) / kArchiveName, {{kEntryName, *data}});
}

std::optional<plat::Data> TLStatistics::readStatZipFile() {
    auto folder = defaultCacheDirectory();
    if (!folder) return std::nullopt;
    return plat::readFile(fs::path(*folder) / kArchiveName);
}

void TLStatistics::deleteStatZipFile() {
    auto folder = defaultCacheDirectory();
    if (!folder) return;
    std::error_code ec;
    fs::remove(fs::path(*folder) / kArchiveName, ec);
}

void TLStatistics::push() {
    ASSERT_MAIN_THREAD();
    // The first push has no date to compare and goes through. Later ones are dropped until
    // strictly more than kPushInterval has passed, counted from the end of the last upload because
    // the date is set on completion.
    if (lastPushDate && plat::Date::now().timeIntervalSinceDate(*lastPushDate) <= kPushInterval) return;
    // The model is cleared only after the archive has been written and read back, so a failure in
    // either step keeps the records for a later push.
    if (!createStatFile(info.dictionaryData())) return;
    auto archive = readStatZipFile();
    if (!archive) return;
    // What is recorded while this upload runs belongs to the next one.
    clearnModel();
    std::weak_ptr<TLStatistics> weak = weak_from_this();
    // Shared by both handlers, so a failed upload also removes the archive and restarts the
    // interval. The weak pointer keeps a pending request from extending the object's life.
    auto completed = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->deleteStatZipFile();
        self->lastPushDate = plat::Date::now();
    };
    VLMWebserviceManagerV2::sharedInstance().POST(
        kUploadPath, plat::Json(),
        [archive = std::move(*archive)](plat::MultipartFormData& form) {
            // The part is filled from the bytes held in memory, so the upload does not depend on
            // the archive still being on disk.
            form.appendPart(archive, "file", kArchiveName, "application/zip");
        },
        VLMRequestType::Form, VLMResponseType::JSON, VLMHttpType::TLS,
        [completed](const auto&, const auto&) { completed(); },
        [completed](const auto&, const auto&) { completed(); });
}
