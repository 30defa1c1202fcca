#pragma once

#include <memory>
#include <optional>
#include <string>

#include "module/devices/VLMUser.h"
#include "module/devices/VLMUserInfoObject.h"
#include "platform/core/Callback.h"
#include "platform/text/Date.h"

namespace plat {
class Image;
using ImagePtr = std::shared_ptr<const Image>;
}  // namespace plat

inline constexpr const char* VLM_USER_INFO_CHANGED_NOTIFICATION = "VLM_USER_INFO_CHANGED_NOTIFICATION";

// The profile of the current account, in memory and cached in the user defaults under the phone
// number; loads it from the web service and writes edits, the password and the avatar back.
// Main thread only; callbacks run on the main loop and may be empty. Passwords never reach the log.
class VLMUserManager : public std::enable_shared_from_this<VLMUserManager> {
public:
    // One of a request's success and failure runs, once.
    using Success = plat::OnceCallback<void()>;
    using Failure = plat::OnceCallback<void()>;
    using MessageFailure = plat::OnceCallback<void(const std::optional<std::string>& message)>;
    using AvatarSuccess = plat::OnceCallback<void(const std::optional<std::string>& lastModified)>;
    // Null when there is none (no account, no avatar, a failed load).
    using AvatarLoaded = plat::OnceCallback<void(const plat::ImagePtr& image)>;

    static VLMUserManager& sharedManager();

    // The cached user of the current account (screens edit its profile in place); null without an account.
    std::shared_ptr<VLMUser> currentUser();
    void resetUser();
    // Replaces the current user's whole profile.
    void syncUserInformationFromServer(const VLMUserInfoObject& info, plat::Date syncDate);
    void updateCurrentUserInformationToServer();
    // Stores the current user under its phone number and tells observers; nothing without a user.
    void updateCurrentUserInformationToCache();
    // Null for no phone number; an empty profile when nothing is cached under it.
    std::shared_ptr<VLMUser> readUserFromCache(const std::optional<std::string>& phoneNumber);
    void logout();

    void retriveUserInfomationWithSuccess(Success success, Failure failure);
    void updateUserInformation(const VLMUserInfoObject& info, Success success, Failure failure);
    void updatePassword(const std::string& oldPassword, const std::string& newPassword, Success success,
                        MessageFailure failure);
    void updateAvatarImage(const std::shared_ptr<const plat::Image>& image, AvatarSuccess success,
                           MessageFailure failure);
    // The current account's avatar: the copy kept for this account, else GET "api/account/avatar" over
    // TLS (the session cookie names the user), then kept under the account, so another account never
    // sees it.
    void loadAvatarImage(AvatarLoaded loaded);
    // After a new upload, so that the next load fetches it.
    void removeCachedAvatar();

    static constexpr const char* kAvatarCacheFormat = "avatar";

    VLMUserManager() = default;  // use sharedManager()

private:
    void takeProfileAnswer(const plat::Json& answer);

    std::shared_ptr<VLMUser> currentUser_;
};
