/*
 * Keeps the current account's profile in memory and in the user defaults, and exchanges profile,
 * password and avatar with the web service. The user is read from the defaults on first use and
 * then shared until resetUser or logout drops it. Profile answers, from a load or an update, take
 * one path: they replace the profile in memory, are stored under the phone number, and then
 * observers are notified. Avatars go through a separate image cache, keyed by the same phone
 * number. Handlers that change the profile hold the manager weakly, and the caller's callback runs
 * even if it is gone.
 */
#include "module/devices/VLMUserManager.h"

#include "module/account/VLMAccountManager.h"
#include "module/common/NotificationHelpers.h"
#include "module/common/SafeDictionary.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/graphics/Image.h"
#include "platform/storage/ImageCache.h"
#include "platform/storage/UserDefaults.h"

namespace {

using TaskPtr = VLMWebserviceManagerV2::TaskPtr;

// An answer that is not decoded JSON becomes JSON null, which initWithJSONData reads as an empty
// profile.
plat::Json jsonOf(const plat::ResponseObject& object) {
    const auto* json = std::get_if<plat::Json>(&object);
    return json ? *json : plat::Json();
}

// The username of the stored account serves as the phone number, and so as the key of both the
// profile entry and the avatar.
std::optional<std::string> currentPhoneNumber() {
    auto account = VLMAccountManager::sharedInstance().getCurrentEnvironAccount();
    return account ? std::optional<std::string>(account->username()) : std::nullopt;
}

plat::ImageCache& avatarCache() {
    auto& cache = plat::ImageCache::sharedImageCache();
    // The format is registered on first use only. The avatar methods reach the cache through this
    // function, so none of them depends on an earlier setup call.
    if (!cache.formatWithName(VLMUserManager::kAvatarCacheFormat))
        cache.registerImageFormat({VLMUserManager::kAvatarCacheFormat, 1.0, std::uint64_t{8} << 20});
    return cache;
}

}  // namespace

VLMUserManager& VLMUserManager::sharedManager() {
    return plat::sharedInstance<VLMUserManager>();
}

std::shared_ptr<VLMUser> VLMUserManager::currentUser() {
    ASSERT_MAIN_THREAD();
    // The kept user is returned without comparing its number with the current account. After a
    // change of account, resetUser or logout has to run first, or the previous account's user is
    // still returned.
    if (currentUser_) return currentUser_;
    // Without an account this stays null, so the next call looks again and finds a user once an
    // account is stored.
    currentUser_ = readUserFromCache(currentPhoneNumber());
    return currentUser_;
}

void VLMUserManager::resetUser() {
    ASSERT_MAIN_THREAD();
    currentUser_.reset();
}

void VLMUserManager::logout() {
    ASSERT_MAIN_THREAD();
    currentUser_.reset();
}

void VLMUserManager::syncUserInformationFromServer(const VLMUserInfoObject& info, plat::Date syncDate) {
    ASSERT_MAIN_THREAD();
    // Changes the profile in memory only; takeProfileAnswer follows it with the call that stores
    // it.
    if (auto user = currentUser()) user->syncWithUserInfoObject(info, syncDate);
}

void VLMUserManager::updateCurrentUserInformationToServer() {
    ASSERT_MAIN_THREAD();
    auto user = currentUser();
    if (!user) return;
    // Sends the profile as edited in place. With no callbacks, a failure shows only in the log,
    // while a success replaces the profile with the one in the answer.
    updateUserInformation(user->userInfo, nullptr, nullptr);
}

void VLMUserManager::updateCurrentUserInformationToCache() {
    ASSERT_MAIN_THREAD();
    auto user = currentUser();
    if (!user || !user->phoneNumber) return;
    auto& defaults = plat::UserDefaults::standard();
    // The entry is written before the notification goes out, so an observer that reads the
    // defaults finds the new profile.
    defaults.setObject(user->toDictionary(), *user->phoneNumber);
    defaults.synchronize();
    postNotificationNamed(VLM_USER_INFO_CHANGED_NOTIFICATION);
}

// Builds a new user on each call and does not make it the current one; currentUser does that with
// the result.
std::shared_ptr<VLMUser> VLMUserManager::readUserFromCache(const std::optional<std::string>& phoneNumber) {
    ASSERT_MAIN_THREAD();
    if (!phoneNumber) return nullptr;
    auto user = std::make_shared<VLMUser>(phoneNumber);
    // The phone number is already set by the constructor, because the stored entry does not
    // contain it.
    if (auto entry = plat::UserDefaults::standard().dictionaryForKey(*phoneNumber))
        user->fromDictionary(*entry);
    else
        user->createEmpty();
    return user;
}

// The order matters: the second call stores and announces whatever profile is in memory, so the
// answer has to be put there first. Both calls go through currentUser and do nothing without an
// account.
void VLMUserManager::takeProfileAnswer(const plat::Json& answer) {
    syncUserInformationFromServer(VLMUserInfoObject::initWithJSONData(answer), plat::Date::now());
    updateCurrentUserInformationToCache();
}

void VLMUserManager::retriveUserInfomationWithSuccess(Success success, Failure failure) {
    ASSERT_MAIN_THREAD();
    std::weak_ptr<VLMUserManager> weak = weak_from_this();
    VLMWebserviceManagerV2::sharedInstance().GET(
        "api/account", VLMHttpType::TLS,
        [weak, success = std::move(success)](const TaskPtr&, const plat::ResponseObject& object) mutable {
            // Runs before the success callback, so the caller finds the new profile in currentUser
            // and in the cache.
            if (auto self = weak.lock()) self->takeProfileAnswer(jsonOf(object));
            if (success) std::move(success)();
        },
        [failure = std::move(failure)](const TaskPtr&, const plat::ResponseObject& body) mutable {
            LOG_INFO("retriveUserInfomationWithSuccess - failure, reason {}",
                     VLMWebserviceManagerV2::serverMessage(body).value_or("(null)"));
            if (failure) std::move(failure)();
        });
}

// Absent fields are left out of the request and fields holding JSON null are sent as null, as
// toDictionary builds it. The answer is taken as the complete new profile, not merged into the old
// one. On failure this method leaves the profile in memory and in the cache as it is.
void VLMUserManager::updateUserInformation(const VLMUserInfoObject& info, Success success, Failure failure) {
    ASSERT_MAIN_THREAD();
    std::weak_ptr<VLMUserManager> weak = weak_from_this();
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        {.method = VLMRequestMethod::PUT,
         .URLString = "api/account",
         .parameters = info.toDictionary(),
         .requestType = VLMRequestType::JSON,
         .httpType = VLMHttpType::TLS},
        [weak, success = std::move(success)](const TaskPtr&, const plat::ResponseObject& object) mutable {
            if (auto self = weak.lock()) self->takeProfileAnswer(jsonOf(object));
            if (success) std::move(success)();
        },
        [failure = std::move(failure)](const TaskPtr&, const plat::ResponseObject& body) mutable {
            LOG_INFO("updateUserInformation - failure, reason {}",
                     VLMWebserviceManagerV2::serverMessage(body).value_or("(null)"));
            if (failure) std::move(failure)();
        });
}

void VLMUserManager::updatePassword(const std::string& oldPassword, const std::string& newPassword,
                                    Success success, MessageFailure failure) {
    ASSERT_MAIN_THREAD();
    // Logs the method name only, without its arguments.
    LOG_INFO("{}", __func__);
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        {.method = VLMRequestMethod::POST,
         .URLString = "api/account/password/change",
         .parameters = plat::Json{{"oldpassword", oldPassword}, {"password", newPassword}},
         .httpType = VLMHttpType::TLS},
        [success = std::move(success)](const TaskPtr&, const plat::ResponseObject&) mutable {
            if (success) std::move(success)();
        },
        [failure = std::move(failure)](const TaskPtr&, const plat::ResponseObject& body) mutable {
            // The message of the service goes both to the log and to the caller, who receives
            // nothing when the answer carried none.
            auto message = VLMWebserviceManagerV2::serverMessage(body);
            LOG_INFO("updatePassword - failure, reason {}", message.value_or("(null)"));
            if (failure) std::move(failure)(message);
        });
}

void VLMUserManager::updateAvatarImage(const std::shared_ptr<const plat::Image>& image, AvatarSuccess success,
                                       MessageFailure failure) {
    ASSERT_MAIN_THREAD();
    LOG_INFO("{}", __func__);
    // A null image gives empty data, and the request is still sent.
    plat::Data png = image ? image->pngData() : plat::Data();
    // Over TLS like every request that carries the session cookie.
    VLMWebserviceManagerV2::sharedInstance().PUT(
        "api/account/avatar", plat::Json(),
        [png = std::move(png)](plat::MultipartFormData& form) {
            form.appendPart(png, "image", "avatar.png", "application/octet-stream");
        },
        VLMRequestType::Form, VLMResponseType::JSON, VLMHttpType::TLS,
        [success = std::move(success)](const TaskPtr& task, const plat::ResponseObject&) mutable {
            // Stays empty when there is no task, no response or no such header; the upload still
            // counts as a success. The cached avatar is not touched here.
            std::optional<std::string> lastModified;
            if (task)
                if (auto response = task->response()) lastModified = response->header("Last-Modified");
            if (success) std::move(success)(lastModified);
        },
        [failure = std::move(failure)](const TaskPtr&, const plat::ResponseObject& body) mutable {
            auto message = VLMWebserviceManagerV2::serverMessage(body);
            LOG_INFO("updateAvatarImage - failure, reason {}", message.value_or("(null)"));
            if (failure) std::move(failure)(message);
        });
}

// Tries the cache first and the web service second. The callback gets null when there is no
// account, when the request fails or when the answer holds no usable image.
void VLMUserManager::loadAvatarImage(AvatarLoaded loaded) {
    ASSERT_MAIN_THREAD();
    const auto phoneNumber = currentPhoneNumber();
    if (!phoneNumber) {
        if (loaded) std::move(loaded)(nullptr);
        return;
    }
    // A cached entry that no longer decodes does not end the search: control falls through to the
    // request, whose image then replaces it.
    if (auto kept = avatarCache().imageForKey(*phoneNumber, kAvatarCacheFormat))
        if (auto image = plat::Image::fromData(kept->image)) {
            if (loaded) std::move(loaded)(image);
            return;
        }
    // Split only here, since the early returns above use up the whole callback and both handlers
    // below need a half.
    auto [onAnswer, onFailure] = plat::splitOnce(std::move(loaded));
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        {.URLString = "api/account/avatar",
         .responseType = VLMResponseType::Image,
         .httpType = VLMHttpType::TLS},
        [phoneNumber = *phoneNumber, loaded = std::move(onAnswer)](
            const TaskPtr&, const plat::ResponseObject& object) mutable {
            // Remains null unless the answer is an image that decodes. A non-null image thus also
            // proves that the answer holds an HttpImage, which the std::get below relies on.
            plat::ImagePtr image;
            if (const auto* answer = std::get_if<plat::HttpImage>(&object))
                image = plat::Image::fromData(answer->data);
            // Kept only while the account that asked is still the one stored.
            if (image && currentPhoneNumber() == phoneNumber)
                avatarCache().setImage(std::get<plat::HttpImage>(object).data, phoneNumber,
                                       kAvatarCacheFormat);
            // The caller gets the image even when it was not kept. If account A asked and B is
            // stored when the answer arrives, nothing is cached, but this callback still receives
            // A's avatar.
            if (loaded) std::move(loaded)(image);
        },
        [loaded = std::move(onFailure)](const TaskPtr& task, const plat::ResponseObject&) mutable {
            LOG_INFO("loadAvatarImage - failure, status {}", VLMWebserviceManagerV2::statusCodeOf(task));
            if (loaded) std::move(loaded)(nullptr);
        });
}

// Works on the account stored at the time of the call, so it has to run before that account is
// removed or replaced; without an account it does nothing.
void VLMUserManager::removeCachedAvatar() {
    ASSERT_MAIN_THREAD();
    if (const auto phoneNumber = currentPhoneNumber())
        avatarCache().removeImageForKey(*phoneNumber, kAvatarCacheFormat);
}
