# Every library comes from Debian's packages (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# Every unit compiles with -pthread, as the GLib family's flags ask, so that one precompiled header
# fits every unit of a target whichever of those libraries it uses.
add_compile_options(-pthread)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(simdjson REQUIRED)
# HTML and CSS layout for the web view (Debian's liblitehtml-dev, with gumbo for parsing).
find_package(litehtml REQUIRED)
# Linked statically: the web view opens long after launch, and the shared library would cost every
# launch thousands of symbol relocations in the dynamic loader.
find_library(GUMBO_STATIC NAMES libgumbo.a REQUIRED)
add_library(velmora_litehtml INTERFACE)
target_link_libraries(velmora_litehtml INTERFACE litehtml-static "${GUMBO_STATIC}")

pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
# The public suffix list that bounds a cookie's Domain, as the system keeps it up to date.
pkg_check_modules(LIBPSL REQUIRED IMPORTED_TARGET libpsl)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(LIBPLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo)
# Pictures from outside decode row by row, scaled while they are read.
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0 gstreamer-app-1.0)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# The media player on the session bus (GDBus).
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

if(VELMORA_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VELMORA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
