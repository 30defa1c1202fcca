#include "platform/core/Log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/core/BuildInfo.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"

namespace plat::log {
namespace {

// Never destroyed: a thread that logs while the process exits (the network thread of a program that
// left without plat::shutdown) must not find them gone.
std::mutex& configMutex() {
    static auto* m = new std::mutex();
    return *m;
}

std::shared_ptr<spdlog::logger>& logger() {
    static auto* l = new std::shared_ptr<spdlog::logger>();
    return *l;
}

spdlog::level::level_enum toSpd(Level level) {
    switch (level) {
        case Level::Verbose:
            return spdlog::level::trace;
        case Level::Debug:
            return spdlog::level::debug;
        case Level::Info:
            return spdlog::level::info;
        case Level::Warning:
            return spdlog::level::warn;
        case Level::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

void configureLocked();

std::shared_ptr<spdlog::logger> current() {
    std::lock_guard lock(configMutex());
    if (!logger()) configureLocked();
    return logger();
}

void configureLocked() {
    std::vector<spdlog::sink_ptr> sinks;
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    // Tests and the demo keep the console quiet unless asked; the file has everything.
    const std::string consoleSetting = buildinfo::environment("LOG_CONSOLE");
    const char* consoleLevel = consoleSetting.empty() ? nullptr : consoleSetting.c_str();
    console->set_level(consoleLevel ? spdlog::level::from_str(consoleLevel) : spdlog::level::warn);
    sinks.push_back(console);
    try {
        createFolders(Paths::logsDir());
        auto file = (Paths::logsDir() / (std::string(buildinfo::productName()) + ".log")).string();
        // The log tells what the device did: the owner's alone, also for files of older versions.
        spdlog::file_event_handlers handlers;
        handlers.after_open = [](const spdlog::filename_t&, std::FILE* f) { ::fchmod(::fileno(f), 0600); };
        sinks.push_back(
            std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file, 1024 * 1024, 5, false, handlers));
    } catch (const spdlog::spdlog_ex&) {
        // No writable caches folder: keep the console only.
    }
    auto l = std::make_shared<spdlog::logger>(buildinfo::productName(), sinks.begin(), sinks.end());
    l->set_level(spdlog::level::debug);
    l->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %s:%# %! | %v");
    l->flush_on(spdlog::level::debug);
    logger() = std::move(l);
}

}  // namespace

void configure() {
    std::lock_guard lock(configMutex());
    configureLocked();
}

void shutdown() {
    std::lock_guard lock(configMutex());
    if (logger()) logger()->flush();
    logger().reset();
}

bool enabled(Level level) {
    return toSpd(level) >= spdlog::level::debug;
}

void write(Level level, const char* file, int line, const char* function, const std::string& message) {
    auto l = current();
    if (!l) return;
    l->log(spdlog::source_loc{file, line, function}, toSpd(level), "{}", message);
}

void flush() {
    if (auto l = current()) l->flush();
}

}  // namespace plat::log
