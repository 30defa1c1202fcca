#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/devices/VLMDeviceObject.h"
#include "platform/core/Callback.h"

inline constexpr const char* VLM_DEVICES_CHANGED_NOTIFICATION = "VLM_DEVICES_CHANGED_NOTIFICATION";
// Posted once this device has become the account's main device and the verification screen is gone.
inline constexpr const char* VLM_BECOME_MAINDEVICE_NOTIFICATION = "VLM_BECOME_MAINDEVICE_NOTIFICATION";

// The account's device list and whether this device is the main device, which alone may see and
// manage the list. After every change of the list the three split lists follow it and the icon badge
// shows the number of pending devices. Main thread only; callbacks run on the main loop.
class VLMDeviceManager : public std::enable_shared_from_this<VLMDeviceManager> {
public:
    using DevicePtr = std::shared_ptr<VLMDeviceObject>;
    // Each runs once; of a request's success and failure one runs.
    using Callback = plat::OnceCallback<void(bool success)>;
    using Success = plat::OnceCallback<void()>;
    using Failure = plat::OnceCallback<void()>;
    using DeviceSuccess = plat::OnceCallback<void(const DevicePtr& device)>;
    using MessageFailure = plat::OnceCallback<void(const std::optional<std::string>& message)>;

    static VLMDeviceManager& sharedInstance();

    // Sends nothing and calls back false unless this is the main device. `callback` may be empty.
    void updateDeviceList(Callback callback);
    void deleteDevice(const std::string& deviceID, Success success, Failure failure);
    void updateDevice(const std::string& deviceID, const std::optional<std::string>& name,
                      DeviceSuccess success, Failure failure);
    // `status` "approved" or "denied".
    void setDevice(const std::string& deviceID, const std::optional<std::string>& status,
                   DeviceSuccess success, Failure failure);
    // Has the service send the challenge code with which this device may become the main device.
    void requestMainDeviceWithSuccess(Success success, MessageFailure failure);
    void changeMainDevice(const std::optional<std::string>& challenge, Success success,
                          MessageFailure failure);

    // By status (pending, denied, approved), then by name; devices without a name last.
    static void sortDevices(std::vector<DevicePtr>& devices);
    void refreshDevices();

    bool isMainDevice = false;
    std::vector<DevicePtr> devices;
    std::vector<DevicePtr> pendingDevices;
    std::vector<DevicePtr> approvedDevices;
    std::vector<DevicePtr> deniedDevices;

    VLMDeviceManager() = default;  // use sharedInstance()

private:
    void replaceDevice(const std::string& deviceID, const DevicePtr& device);
    void removeDevice(const std::string& deviceID);
    void showPendingCountOnBadge() const;
    static std::string devicePath(const std::string& deviceID, const char* tail = "");
};
