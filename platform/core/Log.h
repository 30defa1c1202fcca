#pragma once

#include <fmt/core.h>

#include <string>

// Logging: a console sink and a rotating file sink in Paths::logsDir(). Every line carries the source
// file, function and line. Debug and above are written; verbose is kept for tracing by hand.
// Passwords, tokens, phone numbers, device identifiers, the safety message, WISPr replies and the
// statistics document never go into a log line.
namespace plat::log {

enum class Level { Verbose, Debug, Info, Warning, Error };

// (Re)opens the sinks for the current Paths; called at start-up and by test fixtures.
void configure();
// Closes the file sink so a test can remove its folder.
void shutdown();
bool enabled(Level level);
void write(Level level, const char* file, int line, const char* function, const std::string& message);
void flush();

}  // namespace plat::log

#define PLAT_LOG_AT(level, ...)                                                                  \
    do {                                                                                         \
        if (::plat::log::enabled(level))                                                         \
            ::plat::log::write(level, __FILE__, __LINE__, __func__, ::fmt::format(__VA_ARGS__)); \
    } while (0)

#define LOG_ERROR(...) PLAT_LOG_AT(::plat::log::Level::Error, __VA_ARGS__)
#define LOG_WARN(...) PLAT_LOG_AT(::plat::log::Level::Warning, __VA_ARGS__)
#define LOG_INFO(...) PLAT_LOG_AT(::plat::log::Level::Info, __VA_ARGS__)
#define LOG_DEBUG(...) PLAT_LOG_AT(::plat::log::Level::Debug, __VA_ARGS__)
#define LOG_VERBOSE(...) PLAT_LOG_AT(::plat::log::Level::Verbose, __VA_ARGS__)
