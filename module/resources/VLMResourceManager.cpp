/*
 * Keeps files under the caches folder and fetches two kinds of web content conditionally, the
 * hotspot data file and images. For hotspots, a check sends the saved stamp with a HEAD request, a
 * download writes the JSON and then the stamp, and a local read parses the file on a background
 * queue and hands the list back on the main thread. For images, the image cache holds both the
 * picture and its stamp. The remaining code builds, reads and removes zip archives. Data file and
 * stamp depend on each other: the stamp is sent only while the data file exists.
 */
#include "module/resources/VLMResourceManager.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

#include "module/resources/VLMGeoJSONSerialization.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/Url.h"
#include "platform/storage/ImageCache.h"
#include "platform/storage/Zip.h"

namespace fs = std::filesystem;

namespace {

// Must stay relative: the path operator "/" drops the caches folder in front of it if the right
// side is absolute.
constexpr const char* kWifiFolder = "com.tarvelion.velmora/wifi/";
constexpr const char* kWifiInfoFileName = "info.dat";
constexpr const char* kWifiLastModifiedFileName = "lastUpdate.meta";
constexpr const char* kWifiInfoPath = "app/wifi.json";
constexpr const char* kStatZipName = "stat.zip";
constexpr const char* kStatEntryName = "stat.json";
constexpr const char* kPRTFolder = "PRT";
constexpr const char* kPRTZipName = "prt.zip";
constexpr const char* kLogsFolder = "Logs";

// Uses the error_code overload, so a missing or inaccessible path reads as false instead of
// throwing.
bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

VLMResourceManager& VLMResourceManager::sharedManager() {
    return plat::sharedInstance<VLMResourceManager>();
}

// A folder that cannot be created is only logged, and construction goes on. The errno read in the
// log line must directly follow the failed call, before anything else can change it.
VLMResourceManager::VLMResourceManager() {
    createCacheFormats();
    if (!plat::createFolders(wifiDirectory()))
        LOG_ERROR("{} - failed to create directory with error {}", __func__, std::strerror(errno));
}

void VLMResourceManager::createCacheFormats() {
    auto& cache = plat::ImageCache::sharedImageCache();
    for (const char* name : {kVLMCacheImageFormatAvatar, kVLMCacheImageFormatOriginal, kVLMAPICacheImage}) {
        plat::ImageCacheFormat format;
        format.name = name;
        format.compressionQuality = 1.0;
        // The comparison goes through string_view to compare the text, not the pointers. Only the
        // web service images get a disk capacity, 10 * 1024 * 1024 = 10485760; the two picture
        // formats get 0.
        format.diskCapacity = std::string_view(name) == kVLMAPICacheImage ? 10485760 : 0;
        cache.registerImageFormat(format);
    }
    // Pictures of people are never kept from one run to the next.
    cache.purgeCacheForFormat(kVLMCacheImageFormatAvatar);
    cache.purgeCacheForFormat(kVLMCacheImageFormatOriginal);
}

// --- Locations -------------------------------------------------------------------------------------

fs::path VLMResourceManager::wifiDirectory() {
    return plat::Paths::cachesDir() / kWifiFolder;
}
fs::path VLMResourceManager::wifiInfoFile() {
    return wifiDirectory() / kWifiInfoFileName;
}
fs::path VLMResourceManager::wifiLastModifiedFile() {
    return wifiDirectory() / kWifiLastModifiedFileName;
}
fs::path VLMResourceManager::statZipFile() {
    return plat::Paths::cachesDir() / kStatZipName;
}

fs::path VLMResourceManager::defaultLogsDirectory() {
    return plat::Paths::cachesDir() / kLogsFolder;
}

// Has a value on every call; the optional is only part of the signature.
std::optional<fs::path> VLMResourceManager::defaultCacheDirectory() {
    return plat::Paths::cachesDir();
}

std::optional<fs::path> VLMResourceManager::defaultPRTDirectory() {
    fs::path folder = plat::Paths::cachesDir() / kPRTFolder;
    if (!plat::createFolders(folder)) {
        LOG_ERROR("{} - {}", __func__, std::strerror(errno));
        return std::nullopt;
    }
    return folder;
}

// --- Tile-click archive ----------------------------------------------------------------------------

bool VLMResourceManager::createStatFile(const std::optional<plat::Data>& data) {
    ASSERT_MAIN_THREAD();
    // Absent data returns before the archive is touched, so an earlier "stat.zip" stays in place.
    // Present but empty data still goes on to be written.
    if (!data) return false;
    plat::Error error;
    if (!plat::writeZipArchive(statZipFile(), {{kStatEntryName, *data}}, &error)) {
        LOG_ERROR("{} - write stat archive failed with error {}", __func__, error.localizedFailureReason);
        return false;
    }
    return true;
}

std::uint64_t VLMResourceManager::stateFileSize() {
    std::error_code ec;
    const auto size = fs::file_size(statZipFile(), ec);
    // On failure file_size returns the largest possible value, so the error code has to be checked
    // first. A missing archive therefore counts as 0.
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

std::optional<plat::Data> VLMResourceManager::readStatZipFile() {
    ASSERT_MAIN_THREAD();
    return plat::readFile(statZipFile());
}

void VLMResourceManager::deleteStatZipFile() {
    ASSERT_MAIN_THREAD();
    // The error is dropped on purpose of the signature: removing an archive that does not exist is
    // no failure, and the caller is not told about other errors.
    std::error_code ec;
    fs::remove(statZipFile(), ec);
}

// --- Problem report --------------------------------------------------------------------------------

std::optional<plat::Data> VLMResourceManager::createZipFile() {
    ASSERT_MAIN_THREAD();
    auto folder = defaultPRTDirectory();
    if (!folder) return std::nullopt;
    const fs::path archive = *folder / kPRTZipName;

    std::vector<plat::ZipEntry> entries;
    std::set<std::string> names;
    std::error_code ec;
    const auto options = fs::directory_options::skip_permission_denied;
    // A missing logs folder sets `ec` at once, so the loop body does not run and the archive is
    // made from an empty list. An error while advancing ends the walk, and the files gathered so
    // far are still archived.
    for (fs::recursive_directory_iterator it(defaultLogsDirectory(), options, ec), end; !ec && it != end;
         it.increment(ec)) {
        // Separate from `ec`, which ends the whole walk: an item whose type cannot be read is
        // skipped alone.
        std::error_code itemError;
        const bool folderFlag = it->is_directory(itemError);
        if (itemError || folderFlag) continue;
        // Only the file name is kept, not its subfolder, so "Logs/a.log" and "Logs/old/a.log" both
        // ask for the entry "a.log".
        std::string name = plat::Url::encodePathSegment(it->path().filename().string());
        // Entry names must be unique in an archive; a same-named file deeper down is left out.
        if (!names.insert(name).second) continue;
        // A log file that cannot be read is left out and does not fail the report.
        auto bytes = plat::readFile(it->path());
        if (!bytes) continue;
        entries.push_back({std::move(name), std::move(*bytes)});
    }

    plat::Error error;
    if (!plat::writeZipArchive(archive, entries, &error)) {
        LOG_DEBUG("{} - make prt encountered error : {}", __func__, error.localizedFailureReason);
        return std::nullopt;
    }
    // The result is read back from disk, so the caller gets the bytes of the archive as stored,
    // and the file itself stays in the folder.
    auto bytes = plat::readFile(archive);
    if (!bytes) {
        LOG_DEBUG("{} - read prt encountered error : {}", __func__, "the archive cannot be read");
        return std::nullopt;
    }
    return bytes;
}

// --- Hotspot data file -----------------------------------------------------------------------------

void VLMResourceManager::retrieveWifiInfoFromLocalStorage(WifiInfoCallback callback) {
    ASSERT_MAIN_THREAD();
    const fs::path file = wifiInfoFile();
    if (!isFile(file)) {
        // Runs the callback before this method returns, so a caller must have its own state ready
        // before calling.
        if (callback) std::move(callback)(std::nullopt);
        return;
    }
    const fs::path stamp = wifiLastModifiedFile();
    // The queue's tasks are copyable: the callback travels in a shared box.
    auto box = std::make_shared<WifiInfoCallback>(std::move(callback));
    // Reading and parsing happen off the main thread. The paths are captured by value, so the task
    // does not use this object and does not need it to stay alive.
    plat::DispatchQueue::global()->async([file, stamp, box] {
        // Starts as false, so the stamp is kept only if the parser positively reports valid JSON.
        bool isJSON = false;
        auto list = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(file, &isJSON);
        if (!isJSON) {
            // A damaged file must not make the next download conditional: the server would answer 304
            // and the damage would stay.
            LOG_WARN("retrieveWifiInfoFromLocalStorage - the hotspot data file is damaged");
            std::error_code ec;
            fs::remove(stamp, ec);
        }
        // The callback is moved out of the box because it can run only once, and it is sent back
        // to the main thread together with the list.
        plat::dispatchMain(plat::bindOnce(std::move(*box), std::move(list)));
    });
}

std::optional<std::string> VLMResourceManager::retrieveWifiLastModifiedDate() {
    return plat::readFile(wifiLastModifiedFile());
}

// The stamp to send: only with a data file to keep, and never empty.
std::optional<std::string> VLMResourceManager::usableStamp() {
    auto stamp = retrieveWifiLastModifiedDate();
    // If the data file were gone but its stamp were still sent, the server could answer that
    // nothing changed, and there would be no data to fall back on. Without a stamp the request is
    // unconditional.
    if (!stamp || stamp->empty() || !isFile(wifiInfoFile())) return std::nullopt;
    return stamp;
}

void VLMResourceManager::checkWifiUpdate(CheckCallback callback) {
    ASSERT_MAIN_THREAD();
    auto stamp = usableStamp();
    if (!stamp) {
        // With no usable stamp there is nothing to compare, so an update is needed without asking
        // the server. The callback runs before this method returns.
        wifiNeedUpdate = true;
        checkDate = plat::Date::now();
        if (callback) std::move(callback)(true);
        return;
    }
    std::weak_ptr<VLMResourceManager> weak = weak_from_this();
    // The callback can run only once but two handlers need it, so it is split into one half for
    // the answer and one for the failure.
    auto [onAnswer, onFailure] = plat::splitOnce(std::move(callback));
    VLMWebserviceManagerV2::sharedInstance().HEAD(
        kWifiInfoPath, plat::Json(), VLMRequestType::Form, stamp, VLMHttpType::TLS,
        [weak, callback = std::move(onAnswer)](const auto&, bool modified, const auto&) mutable {
            // The weak pointer guards only the fields: if the manager is gone, they are left alone
            // and the callback still gets its answer.
            if (auto self = weak.lock()) {
                self->wifiNeedUpdate = modified;
                self->checkDate = plat::Date::now();
            }
            if (callback) std::move(callback)(modified);
        },
        [weak, callback = std::move(onFailure)](const auto&, const auto&) mutable {
            LOG_ERROR("{} - failed", "checkWifiUpdate");
            if (auto self = weak.lock()) {
                // A failed check counts as "no update" and still moves `checkDate`, so that date
                // marks the last finished check, not the last successful one.
                self->wifiNeedUpdate = false;
                self->checkDate = plat::Date::now();
            }
            if (callback) std::move(callback)(false);
        });
}

// Sends a conditional GET and stores the answer in two steps on a background queue, data file
// first and stamp second. The callback's first two flags tell that a JSON object arrived; the
// third tells whether it reached the disk, so a failed write gives (true, true, false).
void VLMResourceManager::downloadWifiInfo(DownloadCallback callback) {
    ASSERT_MAIN_THREAD();
    const fs::path file = wifiInfoFile();
    const fs::path stampFile = wifiLastModifiedFile();
    auto [onAnswer, onFailure] = plat::splitOnce(std::move(callback));
    VLMWebserviceManagerV2::sharedInstance().GET(
        kWifiInfoPath, plat::Json(), VLMRequestType::Form, VLMResponseType::File, usableStamp(),
        VLMHttpType::TLS,
        [file, stampFile, callback = std::move(onAnswer)](
            const auto&, const plat::ResponseObject& object, bool,
            const std::optional<std::string>& lastModified) mutable {
            const auto* json = std::get_if<plat::Json>(&object);
            // An answer without a JSON object, such as an array or no body, leaves both stored
            // files as they are and reports three times false.
            if (!json || !json->is_object()) {
                if (callback) std::move(callback)(false, false, false);
                return;
            }
            // The queue's tasks are copyable: the callback travels in a shared box.
            auto box = std::make_shared<DownloadCallback>(std::move(callback));
            // The body is copied into the task because `object` is only a reference passed to this
            // handler, while the task runs later.
            plat::DispatchQueue::global()->async([file, stampFile, box, lastModified, body = *json]() {
                // Compact text, with non-ASCII characters kept as they are. The `replace` handler
                // puts U+FFFD in place of invalid UTF-8; the default handler would throw inside
                // the queue's task.
                const std::string text = body.dump(-1, ' ', false, plat::Json::error_handler_t::replace);
                const bool saved = plat::writeFileAtomically(file, text);
                if (!saved)
                    LOG_ERROR("{} - write wifi info file failed with error {}", "downloadWifiInfo",
                              file.string());
                // The stamp only ever describes a data file that is on disk.
                if (!saved || !lastModified || !plat::writeFileAtomically(stampFile, *lastModified)) {
                    LOG_ERROR("{} - write wifi last modified file failed with error {}", "downloadWifiInfo",
                              !saved          ? "no data file"
                              : !lastModified ? "no Last-Modified"
                                              : "write failed");
                }
                plat::dispatchMain(plat::bindOnce(std::move(*box), true, true, saved));
            });
        },
        [callback = std::move(onFailure)](const auto&, const auto&) mutable {
            if (callback) std::move(callback)(false, false, false);
        });
}

// --- Image helpers ---------------------------------------------------------------------------------

void VLMResourceManager::getCachedImageWithURL(const std::string& path, ImageSuccess success,
                                               Failure failure) {
    // Looks only in the cache and sends no request. An address that cannot be built and an image
    // that is not cached both end in `failure`, and either callback runs before the method
    // returns.
    ASSERT_MAIN_THREAD();
    auto url = VLMWebserviceManagerV2::sharedInstance().urlFromRelativeURL(path, VLMHttpType::Plain);
    auto cached =
        url ? plat::ImageCache::sharedImageCache().imageForKey(url->absoluteString(), kVLMAPICacheImage)
            : std::nullopt;
    if (cached) {
        if (success) std::move(success)(cached->image);
    } else if (failure) {
        std::move(failure)();
    }
}

void VLMResourceManager::updateCachedImageWithURL(const std::string& path, UpdateSuccess success,
                                                  Failure failure) {
    ASSERT_MAIN_THREAD();
    auto url = VLMWebserviceManagerV2::sharedInstance().urlFromRelativeURL(path, VLMHttpType::Plain);
    if (!url) {
        if (failure) std::move(failure)();
        return;
    }
    // The key must be built exactly as in getCachedImageWithURL, or images stored here would not
    // be found there.
    const std::string key = url->absoluteString();
    auto cached = plat::ImageCache::sharedImageCache().imageForKey(key, kVLMAPICacheImage);
    // The meta text is the Last-Modified value stored with the image by an earlier call. Without a
    // cached image it is unset and the request is unconditional.
    std::optional<std::string> meta = cached ? cached->meta : std::nullopt;
    VLMWebserviceManagerV2::sharedInstance().GET(
        path, plat::Json(), VLMRequestType::Form, VLMResponseType::Image, meta, VLMHttpType::Plain,
        [key, success = std::move(success)](const auto&, const plat::ResponseObject& object, bool,
                                            const std::optional<std::string>& lastModified) mutable {
            // An answer that carries no image leaves the cache entry untouched and reports
            // `success` with false; `failure` is for a failed request or an address that cannot be
            // built.
            const auto* image = std::get_if<plat::HttpImage>(&object);
            if (image)
                plat::ImageCache::sharedImageCache().setImage(image->data, key, kVLMAPICacheImage,
                                                              lastModified);
            if (success) std::move(success)(image != nullptr);
        },
        [failure = std::move(failure)](const auto&, const auto&) mutable {
            if (failure) std::move(failure)();
        });
}
