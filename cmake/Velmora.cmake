# One static library per layer, its sources found below its folder.
function(velmora_layer name dir)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    # A layer without code yet still gives its dependants a target to link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  velmora_precompile(${name})
endfunction()

# The standard library, JSON and gtest are most of what a unit parses; clang loads a precompiled copy
# lazily, so each target parses them once. Only outside headers go in: a unit still includes what it uses.
set(VELMORA_PRECOMPILED_HEADERS
    <algorithm> <chrono> <deque> <filesystem> <functional> <map> <memory> <mutex> <optional> <string>
    <unordered_map> <variant> <vector> <nlohmann/json.hpp>)
function(velmora_precompile name)
  if(VELMORA_PRECOMPILE)
    target_precompile_headers(${name} PRIVATE ${VELMORA_PRECOMPILED_HEADERS} ${ARGN})
  endif()
endfunction()

# One test program per folder of tests/ (its own files, not those of its subfolders), registered
# with CTest test by test.
# RECURSE takes the subfolders too; DIRS names further folders below dir.
function(velmora_test_suite name dir)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS;DIRS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  endif()
  foreach(sub IN LISTS ARG_DIRS)
    file(GLOB more CONFIGURE_DEPENDS "${dir}/${sub}/*.cpp")
    list(APPEND sources ${more})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE velmora_testsupport ${ARG_DEPS})
  if(VELMORA_PRECOMPILE)
    # The support library's header serves every test program; it needs the same code model.
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_precompile_headers(${name} REUSE_FROM velmora_testsupport)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "VELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}" LABELS ${name})
endfunction()

# The dynamic loader looks each of a launch's tens of thousands of symbols up through the loaded
# libraries in the order they are needed, the program's own first and the libraries they pull in
# after; most symbols are defined in a few libraries, some of them pulled in, which naming first
# makes each lookup shorter (about a quarter of the launch's loading work). Only libraries the
# program loads anyway are named, and only those found here: one opened later with dlopen, or pulled
# in by such a one, would be loaded at start again.
function(velmora_library_search_order target)
  set(order)
  foreach(soname libc.so.6 libcrypto.so.3 libstdc++.so.6 libglib-2.0.so.0 libspdlog.so.1.10 libgio-2.0.so.0
                 libgobject-2.0.so.0 libgnutls.so.30 libnettle.so.8 libunistring.so.2 libpango-1.0.so.0 libdbus-1.so.3 libX11.so.6 libcairo.so.2 libharfbuzz.so.0
                 libssl.so.3 libm.so.6 libgcc_s.so.1)
    string(MAKE_C_IDENTIFIER "VELMORA_LIB_${soname}" var)
    find_library(${var} NAMES ${soname} NO_CACHE)
    if(${var})
      list(APPEND order "-l:${soname}")
    endif()
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" ${order} "LINKER:--pop-state")
endfunction()
