# kv_subsystem(<target> <folder> DEPS <targets...> [SUBDIRS <folders...>])
# Makes one static library of every .cpp directly in <folder> and in the
# listed subfolders of it; while a folder holds no sources yet the target is
# an interface library, so dependants link the same way before and after it
# is filled.
function(kv_subsystem target folder)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS" ${ARGN})
  set(patterns ${folder}/*.cpp ${folder}/*.c)
  foreach(sub ${ARG_SUBDIRS})
    list(APPEND patterns ${folder}/${sub}/*.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${patterns})
  if(srcs)
    add_library(${target} STATIC ${srcs})
    if(VANTREL_FUZZ)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# kv_executable_defaults(<target>)
# What every program of the build links: in sanitized builds the compiled-in
# sanitizer defaults (cmake/SanitizerDefaults.c).
function(kv_executable_defaults target)
  if(TARGET kv_sanitizer_defaults)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:kv_sanitizer_defaults>)
  endif()
endfunction()

# kv_test_suite(<name> <folder> DEPS <targets...>)
# One GoogleTest program per test folder, its subfolders (which follow the
# code's) included; every test case becomes a CTest test. With
# VANTREL_TEST_SOURCES set, only the sources whose path it matches are built,
# and a folder left with none has no program. Tests run
# headless: SDL's offscreen video and OpenAL Soft's null output, with their
# own settings and data folders under the build tree.
function(kv_test_suite name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(VANTREL_TEST_SOURCES)
    list(FILTER srcs INCLUDE REGEX "${VANTREL_TEST_SOURCES}")
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  kv_executable_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  # The test code itself is built unoptimised, which takes a quarter less
  # time; the code under test keeps the build's optimisation. With clang, each
  # test program reads GoogleTest's and the standard library's headers from one
  # precompiled header (GCC's are too large to gain anything).
  target_compile_options(${name} PRIVATE -O0)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <algorithm> <cmath> <cstring> <filesystem> <fstream>
                              <memory> <string> <vector>)
  endif()
  set(home ${PROJECT_BINARY_DIR}/test-home/${name})
  target_compile_definitions(${name} PRIVATE
    VANTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VANTREL_BINARY_DIR="${PROJECT_BINARY_DIR}"
    VANTREL_TEST_HOME="${home}")
  file(MAKE_DIRECTORY ${home})
  # CMake 3.25's PRE_TEST discovery splits a list-valued ENVIRONMENT property
  # into separate properties, so only its first entry reached the tests. The
  # environment is set by tests/run_test.sh instead, run as the tests' launcher:
  # it gives each test case fresh settings, data and lock folders of its own.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/bin/bash;${PROJECT_SOURCE_DIR}/tests/run_test.sh;${home};${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  # Each test case is labelled with its program, so that `ctest -L` picks programs.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${home}
    PROPERTIES LABELS ${name})
endfunction()
