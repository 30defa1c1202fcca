#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

// Progress of one speed probe. Times are wall-clock seconds since 1970 on the main loop's clock.
struct VLMDownTask {
    std::uint64_t totalRead = 0;  // bytes since the last speed sample
    std::string speed;            // the last section speed, formatted
    std::optional<double> date;   // the last speed sample
    std::optional<double> date_begin;
    std::optional<double> date_end;
};

// A diagnostic: on Wi-Fi, downloads one fixed picture (the "speedProbePictureURL" setting) and writes
// the download speed, per second and overall, to the console (never to the log).
class VLMWIFIQuality {
public:
    static void testWIFIQuality();
    // "12 bytes", "1.5 kB", "3.2 MB": decimal units, like the platform's file-style byte counts.
    static std::string formatByteCount(std::int64_t byteCount);
    // Where the lines go: standard output unless a stream is set (tests); null for standard output.
    static void setConsole(std::ostream* console);
};

// Reachability flag values of the platform.
enum VLMReachabilityFlags : std::uint32_t {
    kVLMReachabilityFlagReachable = 0x2,
    kVLMReachabilityFlagConnectionRequired = 0x4,
    kVLMReachabilityFlagConnectionOnTraffic = 0x8,
    kVLMReachabilityFlagInterventionRequired = 0x10,
    kVLMReachabilityFlagConnectionOnDemand = 0x20,
    kVLMReachabilityFlagIsWWAN = 0x40000,
};

// A scale of its own, for the probe only.
enum VLMReachabilityStatus : int {
    kVLMReachabilityStatusNotReachable = 0,
    kVLMReachabilityStatusViaWWAN = 1,  // over the cellular network
    kVLMReachabilityStatusViaWiFi = 2,
};

// A VLMReachabilityStatus.
int networkStatusForFlags(std::uint32_t flags);
// The status of the network read now; not reachable when it cannot be read.
int currentReachabilityStatus();
