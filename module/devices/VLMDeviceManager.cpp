/*
 * Keeps a local copy of the account's devices in step with the web service. `devices` is the full
 * list, and pendingDevices, approvedDevices and deniedDevices share its objects, split by status.
 * A change goes into the full list first, then into the splits, then onto the icon badge, which
 * counts the pending split. Requests answer through callbacks, and handlers that touch the manager
 * hold it weakly. isMainDevice gates the loading of the list: a 403 clears it and a successful
 * changeMainDevice sets it.
 */
#include "module/devices/VLMDeviceManager.h"

#include <algorithm>

#include "module/common/NotificationHelpers.h"
#include "module/common/SafeDictionary.h"
#include "module/webservice/VLMDeviceTokenManager.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/Url.h"
#include "platform/system/Application.h"
#include "platform/system/Device.h"

namespace {

constexpr plat::Seconds kRemovalNotificationDelay{1.5};

using TaskPtr = VLMWebserviceManagerV2::TaskPtr;

// Shared by the calls below, so that TLS is chosen in one place and they differ only in method,
// path, parameters and handlers.
void request(VLMRequestMethod method, const std::string& path, const plat::Json& parameters,
             VLMWebserviceManagerV2::Success success, VLMWebserviceManagerV2::Failure failure) {
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        {.method = method, .URLString = path, .parameters = parameters, .httpType = VLMHttpType::TLS},
        std::move(success), std::move(failure));
}

}  // namespace

VLMDeviceManager& VLMDeviceManager::sharedInstance() {
    return plat::sharedInstance<VLMDeviceManager>();
}

// The ID is encoded before it is joined, but the tail is appended as it stands and must bring its
// own slash: ID "42" with "/name" gives "api/account/devices/42/name".
std::string VLMDeviceManager::devicePath(const std::string& deviceID, const char* tail) {
    return "api/account/devices/" + plat::Url::encodePathSegment(deviceID) + tail;
}

// Loads the whole list and swaps it in at once. The callback gets false when this is not the main
// device, when the request fails or when the answer is no array; the old list stays in each of
// these cases.
void VLMDeviceManager::updateDeviceList(Callback callback) {
    ASSERT_MAIN_THREAD();
    if (!isMainDevice) {
        LOG_INFO("{} - not the main device, the list is not loaded", __func__);
        if (callback) std::move(callback)(false);
        return;
    }
    std::weak_ptr<VLMDeviceManager> weak = weak_from_this();
    // Both handlers must own something to call, and a moved callback could serve just one of them,
    // hence the split.
    auto [onAnswer, onFailure] = plat::splitOnce(std::move(callback));
    request(
        VLMRequestMethod::GET, "api/account/devices", plat::Json(),
        [weak, callback = std::move(onAnswer)](const TaskPtr&, const plat::ResponseObject& object) mutable {
            // The weak pointer keeps a running request from prolonging the manager's life. If the
            // manager is gone, the caller still hears of it, with false.
            auto self = weak.lock();
            const auto* list = std::get_if<plat::Json>(&object);
            if (!self || !list || !list->is_array()) {
                LOG_INFO("updateDeviceList - the answer is no list");
                if (callback) std::move(callback)(false);
                return;
            }
            // Built aside, so that `devices` changes only once each element has become a device
            // object.
            std::vector<DevicePtr> fresh;
            fresh.reserve(list->size());
            for (const auto& element : *list) fresh.push_back(std::make_shared<VLMDeviceObject>(element));
            self->devices = std::move(fresh);
            // The order matters: the splits inherit the order of the sorted list, the badge counts
            // the new pending split, and observers of the notification find all of it in place.
            sortDevices(self->devices);
            self->refreshDevices();
            self->showPendingCountOnBadge();
            postNotificationNamed(VLM_DEVICES_CHANGED_NOTIFICATION);
            if (callback) std::move(callback)(true);
        },
        [weak, callback = std::move(onFailure)](const TaskPtr& task, const plat::ResponseObject&) mutable {
            const int status = VLMWebserviceManagerV2::statusCodeOf(task);
            LOG_INFO("updateDeviceList - failure, status {}", status);
            // A 403 is taken to mean that this device is not the main one. With the flag cleared,
            // later loads end at the check at the top, without a request, until changeMainDevice
            // succeeds.
            if (auto self = weak.lock(); self && status == 403) self->isMainDevice = false;
            if (callback) std::move(callback)(false);
        });
}

// Nothing changes locally until the service confirms, so a failure leaves the lists as they were.
// The local removal comes before `success`, whose code therefore already sees lists without the
// device.
void VLMDeviceManager::deleteDevice(const std::string& deviceID, Success success, Failure failure) {
    ASSERT_MAIN_THREAD();
    LOG_INFO("{} - deviceID : {}", __func__, deviceID);
    std::weak_ptr<VLMDeviceManager> weak = weak_from_this();
    request(
        VLMRequestMethod::DELETE, devicePath(deviceID), plat::Json(),
        [weak, deviceID, success = std::move(success)](const TaskPtr&, const plat::ResponseObject&) mutable {
            if (auto self = weak.lock()) self->removeDevice(deviceID);
            if (success) std::move(success)();
        },
        [failure = std::move(failure)](const TaskPtr&, const plat::ResponseObject& body) mutable {
            LOG_INFO("deleteDevice - failure, reason {}",
                     VLMWebserviceManagerV2::serverMessage(body).value_or("(null)"));
            if (failure) std::move(failure)();
        });
}

// Takes the device out of `devices` and out of the one split that matches its status, which spares
// a rebuild of all three. An unknown ID changes no list and just sets the badge again. Observers
// are notified only when the removed device was pending.
void VLMDeviceManager::removeDevice(const std::string& deviceID) {
    auto found = std::find_if(devices.begin(), devices.end(),
                              [&](const DevicePtr& d) { return d->deviceID == deviceID; });
    bool wasPending = false;
    if (found != devices.end()) {
        const DevicePtr device = *found;
        wasPending = device->deviceStatus() == VLMDeviceStatus::Pending;
        auto& split = wasPending                                            ? pendingDevices
                      : device->deviceStatus() == VLMDeviceStatus::Approved ? approvedDevices
                                                                            : deniedDevices;
        // The splits hold the same pointers as `devices`, so comparing pointers is enough to find
        // the entry. The order of the remaining devices is kept.
        split.erase(std::remove(split.begin(), split.end(), device), split.end());
        devices.erase(found);
    }
    showPendingCountOnBadge();
    if (wasPending) {
        // Later than the success callback, so the screen that removed it has gone back first.
        plat::dispatchAfter(kRemovalNotificationDelay,
                            [] { postNotificationNamed(VLM_DEVICES_CHANGED_NOTIFICATION); });
    }
}

// Renames a device, sending an absent name as an empty text. The service's answer, not the name
// passed in, becomes the new local entry; on failure the lists stay as they are.
void VLMDeviceManager::updateDevice(const std::string& deviceID, const std::optional<std::string>& name,
                                    DeviceSuccess success, Failure failure) {
    ASSERT_MAIN_THREAD();
    LOG_INFO("{} - update device ({}) with name ({})", __func__, deviceID, name.value_or("(null)"));
    std::weak_ptr<VLMDeviceManager> weak = weak_from_this();
    request(
        VLMRequestMethod::PUT, devicePath(deviceID, "/name"), plat::Json{{"name", name.value_or("")}},
        [weak, deviceID, success = std::move(success)](const TaskPtr&,
                                                       const plat::ResponseObject& object) mutable {
            const auto* answer = std::get_if<plat::Json>(&object);
            auto device = std::make_shared<VLMDeviceObject>(answer ? *answer : plat::Json());
            if (auto self = weak.lock()) self->replaceDevice(deviceID, device);
            if (success) std::move(success)(device);
            // Sent last, when the lists are up to date and the caller has had its device. It does
            // not depend on the manager still being alive.
            postNotificationNamed(VLM_DEVICES_CHANGED_NOTIFICATION);
        },
        [failure = std::move(failure)](const TaskPtr&, const plat::ResponseObject& body) mutable {
            LOG_INFO("updateDevice - failure, reason {}",
                     VLMWebserviceManagerV2::serverMessage(body).value_or("(null)"));
            if (failure) std::move(failure)();
        });
}

// Sends a new status, an absent one as an empty text, and puts the device from the answer in the
// old one's place. This can move a device into or out of the pending split, so the badge is set
// again.
void VLMDeviceManager::setDevice(const std::string& deviceID, const std::optional<std::string>& status,
                                 DeviceSuccess success, Failure failure) {
    ASSERT_MAIN_THREAD();
    LOG_INFO("{} - deviceID : {}, status : {}.", __func__, deviceID, status.value_or("(null)"));
    std::weak_ptr<VLMDeviceManager> weak = weak_from_this();
    request(
        VLMRequestMethod::PUT, devicePath(deviceID, "/status"), plat::Json{{"status", status.value_or("")}},
        [weak, deviceID, success = std::move(success)](const TaskPtr&,
                                                       const plat::ResponseObject& object) mutable {
            const auto* answer = std::get_if<plat::Json>(&object);
            auto device = std::make_shared<VLMDeviceObject>(answer ? *answer : plat::Json());
            if (auto self = weak.lock()) {
                self->replaceDevice(deviceID, device);
                // Must follow replaceDevice, which rebuilds the pending split that is counted
                // here.
                self->showPendingCountOnBadge();
            }
            if (success) std::move(success)(device);
            postNotificationNamed(VLM_DEVICES_CHANGED_NOTIFICATION);
        },
        [failure = std::move(failure)](const TaskPtr&, const plat::ResponseObject& body) mutable {
            LOG_INFO("setDevice - failure, reason {}",
                     VLMWebserviceManagerV2::serverMessage(body).value_or("(null)"));
            if (failure) std::move(failure)();
        });
}

// Puts `device` where the entry with this ID stands; if there is none, the device is not added.
// Status and name both take part in the sort order, so the list is sorted again before the splits
// are rebuilt from it.
void VLMDeviceManager::replaceDevice(const std::string& deviceID, const DevicePtr& device) {
    auto found = std::find_if(devices.begin(), devices.end(),
                              [&](const DevicePtr& d) { return d->deviceID == deviceID; });
    if (found != devices.end()) *found = device;
    sortDevices(devices);
    refreshDevices();
    LOG_DEBUG("replaceDevice - status {}", device->status.value_or("(null)"));
}

// Only sends the request: neither the lists nor isMainDevice change here, so the handlers need no
// pointer to the manager. On failure the caller gets the service's message, or nothing when the
// answer holds none.
void VLMDeviceManager::requestMainDeviceWithSuccess(Success success, MessageFailure failure) {
    ASSERT_MAIN_THREAD();
    LOG_INFO("{}", __func__);
    request(
        VLMRequestMethod::POST, "api/account/devices/master/request", plat::Json(),
        [success = std::move(success)](const TaskPtr&, const plat::ResponseObject&) mutable {
            if (success) std::move(success)();
        },
        [failure = std::move(failure)](const TaskPtr&, const plat::ResponseObject& body) mutable {
            auto message = VLMWebserviceManagerV2::serverMessage(body);
            LOG_INFO("requestMainDeviceWithSuccess - failure, reason {}", message.value_or("(null)"));
            if (failure) std::move(failure)(message);
        });
}

// Asks the service to make this device the main one, with the challenge as proof; an absent
// challenge is sent as an empty text. On failure isMainDevice keeps its value and the caller gets
// the service's message, if there is one.
void VLMDeviceManager::changeMainDevice(const std::optional<std::string>& challenge, Success success,
                                        MessageFailure failure) {
    ASSERT_MAIN_THREAD();
    LOG_INFO("{}", __func__);
    // Every idiom other than Pad is reported as "smartPhone".
    const char* deviceType = plat::Device::current().userInterfaceIdiom() == plat::UserInterfaceIdiom::Pad
                                 ? "tablet"
                                 : "smartPhone";
    std::weak_ptr<VLMDeviceManager> weak = weak_from_this();
    request(
        VLMRequestMethod::POST, "api/account/devices/master/change",
        plat::Json{{"challenge", challenge.value_or("")}, {"deviceType", deviceType}, {"deviceOs", "iOS"}},
        [weak, success = std::move(success)](const TaskPtr&, const plat::ResponseObject&) mutable {
            // Set before `success` runs, so that its code can call updateDeviceList straight away
            // without being turned back.
            if (auto self = weak.lock()) self->isMainDevice = true;
            // Without a device token there is nothing to pass on, and the change of main device
            // still counts as a success.
            if (const auto& token = VLMDeviceTokenManager::sharedInstance().deviceToken())
                VLMDeviceTokenManager::updateMasterDeviceToken(*token);
            if (success) std::move(success)();
        },
        [failure = std::move(failure)](const TaskPtr&, const plat::ResponseObject& body) mutable {
            auto message = VLMWebserviceManagerV2::serverMessage(body);
            LOG_INFO("changeMainDevice - failure, reason {}", message.value_or("(null)"));
            if (failure) std::move(failure)(message);
        });
}

// Orders by the status's enum value, then by name, with unnamed devices after named ones: for one
// status, "Bob", no name, "Ada" becomes "Ada", "Bob", no name. Names compare by character value,
// so "Zoe" comes before "adam". Two unnamed devices of one status count as equal, and the stable
// sort keeps them in their present order.
void VLMDeviceManager::sortDevices(std::vector<DevicePtr>& list) {
    std::stable_sort(list.begin(), list.end(), [](const DevicePtr& a, const DevicePtr& b) {
        if (a->deviceStatus() != b->deviceStatus()) return a->deviceStatus() < b->deviceStatus();
        if (a->name && b->name) return *a->name < *b->name;
        return a->name.has_value() && !b->name.has_value();
    });
}

// Rebuilds the three splits from `devices` without changing that list. Each split takes over its
// order, so the list has to be sorted beforehand.
void VLMDeviceManager::refreshDevices() {
    ASSERT_MAIN_THREAD();
    pendingDevices.clear();
    approvedDevices.clear();
    deniedDevices.clear();
    for (const auto& device : devices) {
        switch (device->deviceStatus()) {
            case VLMDeviceStatus::Approved:
                approvedDevices.push_back(device);
                break;
            case VLMDeviceStatus::Denied:
                deniedDevices.push_back(device);
                break;
            // A status that is neither approved nor denied counts as pending, and so adds to the
            // badge.
            default:
                pendingDevices.push_back(device);
                break;
        }
    }
}

// Reads the split and not the full list, so it shows a change only after the splits have been
// updated. With no pending device it sets 0, which removes the badge.
void VLMDeviceManager::showPendingCountOnBadge() const {
    plat::ApplicationCore::shared().setApplicationIconBadgeNumber(static_cast<long>(pendingDevices.size()));
}
