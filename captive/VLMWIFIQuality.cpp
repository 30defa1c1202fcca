/*
 * Measures Wi-Fi speed by downloading one picture and printing the figures. testWIFIQuality checks
 * the network and starts the session; SpeedProbe then receives the data on the main queue, prints
 * section speeds as it arrives and an overall speed at the end. The two share a VLMDownTask, which
 * holds the byte count and times. The stb writer is compiled in here with static linkage, so its
 * functions stay private to this source file.
 */
#include "captive/VLMWIFIQuality.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include "module/common/NetworkProbes.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpSession.h"
#include "platform/net/NetworkStatus.h"

namespace {

double now() {
    return plat::currentClock().wallNow();
}

// Not owned: a stream set here must live until it is replaced or set back to null.
std::ostream* console = nullptr;

void print(const std::string& line) {
    (console ? *console : std::cout) << line << std::endl;
}

// The decoded picture as JPEG at full quality: its size in bytes, or nothing when it is no image.
std::optional<std::size_t> jpegLength(const plat::Data& bytes) {
    auto image = plat::Image::fromData(std::string_view(bytes.data(), bytes.size()));
    // Rejecting sizes of zero or less also keeps the cast to size_t below from turning a negative
    // width into a huge reservation.
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return std::nullopt;
    std::vector<unsigned char> rgb;
    // Three bytes per pixel. The cast comes first so that the product is computed in size_t and
    // not in int.
    rgb.reserve(static_cast<std::size_t>(image->pixelWidth()) * image->pixelHeight() * 3);
    // Each pixel holds alpha, red, green and blue from the top byte down, and the casts keep the
    // low eight bits: 0xFF102030 gives 0x10, 0x20, 0x30. Alpha is dropped because the writer is
    // told to expect three components.
    for (std::uint32_t argb : image->pixels()) {
        rgb.push_back(static_cast<unsigned char>(argb >> 16));
        rgb.push_back(static_cast<unsigned char>(argb >> 8));
        rgb.push_back(static_cast<unsigned char>(argb));
    }
    std::size_t length = 0;
    // The writer hands over its output in pieces. Only their sizes are added up through the
    // context pointer, so the encoded picture is never held in memory.
    const int ok = stbi_write_jpg_to_func(
        [](void* context, void*, int size) {
            *static_cast<std::size_t*>(context) += static_cast<std::size_t>(size);
        },
        &length, image->pixelWidth(), image->pixelHeight(), 3, rgb.data(), 100);
    if (!ok) return std::nullopt;
    return length;
}

std::string speedText(double bytes, double seconds) {
    // The interval is never zero: a sample taken at the very start counts as one microsecond.
    if (!(seconds > 0)) seconds = 1e-6;
    // The fraction of a byte is cut off before formatting: 1500000 bytes in 2 seconds give 750000,
    // shown as "750 kB".
    return VLMWIFIQuality::formatByteCount(static_cast<std::int64_t>(bytes / seconds));
}

// Follows one download on the main queue.
class SpeedProbe : public plat::HttpSessionDelegate {
public:
    explicit SpeedProbe(std::shared_ptr<VLMDownTask> task) : task_(std::move(task)) {}

    void didReceiveData(plat::HttpTask&, std::string_view data) override {
        // The whole body is kept, since validation and decoding at the end need the complete
        // picture.
        body_.append(data.data(), data.size());
        progress(data.size());
    }

    void didCompleteWithError(plat::HttpTask& task, const std::optional<plat::Error>& error) override {
        std::optional<plat::Error> invalid;
        auto serializer = plat::ImageResponseSerializer::create();
        const auto response = task.response();
        // The order matters: the response is dereferenced only after the test that it exists.
        if (error || !response || !serializer->validateResponse(*response, body_, invalid)) {
            print("辣鸡WiFi，颓我信仰，耗我电量");
            return;
        }
        task_->date_end = now();
        print("这WiFi还行，凑活着用");
        // The overall figure uses the size of the picture encoded again as JPEG, not the bytes
        // received, so it need not agree with the section speeds. A body that cannot be decoded or
        // encoded gets no overall line.
        if (auto length = jpegLength(body_))
            print("Download Overall Speed:" +
                  speedText(static_cast<double>(*length),
                            *task_->date_end - task_->date_begin.value_or(*task_->date_end)) +
                  "/s");
    }

private:
    // Adds up bytes and prints a speed at most once a second. With 1000 bytes arriving 0.5 s after
    // the start, the first sample is 1000 / 0.5 = 2000, "2 kB". Chunks within the next second only
    // add to totalRead; if it has reached 3000 when one arrives 1.5 s after that sample, the
    // result is "2 kB" again. Bytes after the last sample get no section line.
    void progress(std::size_t bytes) {
        auto& task = task_;
        task->totalRead += bytes;
        const double at = now();
        if (task->date && at - *task->date < 1.0) return;
        // The first sample measures from the download's start.
        const double since = task->date.value_or(task->date_begin.value_or(at));
        task->speed = speedText(static_cast<double>(task->totalRead), at - since);
        // Reset together with the sample time, so the next quotient covers only its own interval.
        task->totalRead = 0;
        task->date = at;
        print("Download Section Speed:" + task->speed + "/s");
    }

    std::shared_ptr<VLMDownTask> task_;
    plat::Data body_;
};

}  // namespace

// The tests run from strongest to weakest. Without the reachable bit nothing else counts, and the
// cellular bit wins over the connection bits. A connection that comes up by itself counts as Wi-Fi
// even if one is still required: 0x2 + 0x4 + 0x8 gives ViaWiFi. Adding 0x10, which asks for user
// action, skips that branch, and the required bit then gives NotReachable. Plain 0x2 is ViaWiFi.
int networkStatusForFlags(std::uint32_t flags) {
    if (!(flags & kVLMReachabilityFlagReachable)) return kVLMReachabilityStatusNotReachable;
    if (flags & kVLMReachabilityFlagIsWWAN) return kVLMReachabilityStatusViaWWAN;
    if (!(flags & kVLMReachabilityFlagInterventionRequired) &&
        (flags & (kVLMReachabilityFlagConnectionOnTraffic | kVLMReachabilityFlagConnectionOnDemand)))
        return kVLMReachabilityStatusViaWiFi;
    return (flags & kVLMReachabilityFlagConnectionRequired) ? kVLMReachabilityStatusNotReachable
                                                            : kVLMReachabilityStatusViaWiFi;
}

int currentReachabilityStatus() {
    // The flags as the platform would report them for the default route.
    std::uint32_t flags = 0;
    // Only the reachable and cellular bits are ever built here, so Wi-Fi becomes 0x2 and ends as
    // ViaWiFi. Kinds without a case leave 0 and end as not reachable.
    switch (currentNetworkReachability()) {
        case plat::kReachabilityUnreadable:
            return kVLMReachabilityStatusNotReachable;
        case plat::kReachabilityWifi:
            flags = kVLMReachabilityFlagReachable;
            break;
        case plat::kReachabilityCellular:
            flags = kVLMReachabilityFlagReachable | kVLMReachabilityFlagIsWWAN;
            break;
        default:
            flags = 0;
            break;
    }
    return networkStatusForFlags(flags);
}

std::string VLMWIFIQuality::formatByteCount(std::int64_t byteCount) {
    const bool negative = byteCount < 0;
    // Converted to double before the sign is changed, because negating the smallest int64 value as
    // an integer would overflow.
    const double magnitude = negative ? -static_cast<double>(byteCount) : static_cast<double>(byteCount);
    const std::string sign = negative ? "-" : "";
    if (magnitude == 0) return "Zero kB";
    if (magnitude < 1000) return sign + std::to_string(static_cast<std::int64_t>(magnitude)) + " bytes";
    static const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = magnitude / 1000;
    std::size_t unit = 0;
    // Moves up a unit at 999.95 and not at 1000, because one decimal would round such a value to
    // 1000.0: 999950000 bytes become "1.0 GB" and not "1000.0 MB". The second condition keeps the
    // index inside the table.
    while (value >= 999.95 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    // Kilobytes are shown without decimals and larger units with one: 12300 gives "12 kB", 3200000
    // gives "3.2 MB".
    if (unit == 0)
        std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return sign + text;
}

void VLMWIFIQuality::setConsole(std::ostream* stream) {
    console = stream;
}

void VLMWIFIQuality::testWIFIQuality() {
    auto task = std::make_shared<VLMDownTask>();
    // Off Wi-Fi the probe ends without printing anything, while an unusable address below does
    // print a line.
    if (currentReachabilityStatus() != kVLMReachabilityStatusViaWiFi) return;
    const auto address = plat::BuildSettings::shared().string("speedProbePictureURL");
    const auto url = plat::Url::parse(address);
    if (!url) {
        print("辣鸡WiFi，颓我信仰，耗我电量");
        return;
    }
    plat::HttpRequest request(*url);
    request.method = "GET";
    request.headers.set("Accept", "image/*");
    auto probe = std::make_shared<SpeedProbe>(task);
    // The main queue is passed for the callbacks, so the probe changes its task and body there
    // without a lock.
    auto session = plat::HttpSession::create(plat::HttpSessionConfiguration::ephemeralConfiguration(), probe,
                                             plat::DispatchQueue::mainQueue());
    auto dataTask = session->dataTask(request);
    print("Download <Begin>");
    // Set before the task is resumed, because the first section speed and the overall speed are
    // measured from it.
    task->date_begin = now();
    dataTask->resume();
    // The session keeps the probe until the download has ended.
    session->finishTasksAndInvalidate();
}
