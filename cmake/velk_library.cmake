# One library per folder: every .cpp under it (tests and the programs of its subfolders excepted)
# goes into the library, every *_test.cpp into one GoogleTest binary registered with CTest.
set(VELK_WARNINGS -Wall -Wextra -Wpedantic -Werror)
# g++ 12 reports std::variant and std::optional members as "maybe uninitialized" under the
# sanitizers and at -O2 and above, where they are not; -Wuninitialized stays on. At -O3 it also
# reports std::string concatenations as overlapping copies (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VELK_WARNINGS -Wno-maybe-uninitialized -Wno-restrict)
endif()

function(velk_warnings target)
  target_compile_options(${target} PRIVATE ${VELK_WARNINGS})
endfunction()

# velk_fuzz_coverage(<target>): with VELK_FUZZ, the target's C++ carries libFuzzer's coverage. Given
# to the libraries, which the fuzz targets link, and to the fuzz targets themselves, whose readers'
# templates are instantiated in their own files.
function(velk_fuzz_coverage target)
  if(VELK_FUZZ)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fsanitize=fuzzer-no-link>)
  endif()
endfunction()

# The headers most files read, read once for a target into a precompiled header instead of once by
# each of its batches: the standard ones most files name, fmt's and SQLite's, and the foundations
# nine batches in ten reach (Expected, the JSON records, Value). Half a second to a second of each
# batch's compile, which pays for the smaller batches of the costly folders; a change to one of
# these headers compiled nearly every batch again before. Only with the batches: a build with
# -DVELK_BATCHES=OFF compiles each file with no more than it names, and so shows a file that does not
# include what it uses.
set(VELK_COMMON_HEADERS <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <cstddef> <cstdint>
    <cstring> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set>
    <span> <sstream> <string> <string_view> <system_error> <thread> <unordered_map> <utility>
    <variant> <vector> <fmt/format.h> <sqlite3.h> [["core/expected.hpp"]] [["core/json/json.hpp"]]
    [["core/value/value.hpp"]])

# A batch reads its target's precompiled header by the header's relative path alone (-include-pch),
# where CMake also named the header it was made from by its absolute path: that path, hashed with the
# batch, kept the compiler cache from taking the batch in another folder (cmake/compiler-cache).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include-pch <PCH_FILE>)
endif()

# CMake marks a precompiled header as a system header, whose warnings the compiler keeps to itself:
# ours stay ordinary headers, so -Werror still reads them. The standard library's, GoogleTest's, fmt's
# and SQLite's are system headers by where they are found.
set(CMAKE_PCH_PROLOGUE "")

# velk_precompiled_headers(<target> <headers...>): the headers, and the common ones with the batches.
function(velk_precompiled_headers target)
  set(headers ${ARGN})
  if(VELK_BATCHES)
    list(APPEND headers ${VELK_COMMON_HEADERS})
  endif()
  if(NOT headers)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  # Without its build time inside, the header is the same file on every build, so the compiler cache
  # can take the batches that read it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# velk_test_headers(<target>): GoogleTest's headers too, read once for the target instead of once by
# each of its batches: about two seconds of each batch's compile.
function(velk_test_headers target)
  velk_precompiled_headers(${target} <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

# velk_library(<name> DEPS <targets...> [TEST_DEPS <targets...>] [ALONE <sources...>]
#              [BATCH_SIZES <folder> <size>...] [TEST_BATCH_SIZES <folder> <size>...]
#              [ROOMS <folder>...])
# ALONE names sources and tests compiled on their own, outside the batches: those given compile
# properties, and those that read every command's row, which a new command compiles again and which
# would otherwise take their whole batch with them.
# BATCH_SIZES gives folders whose files are each costly smaller batches, for their sources and
# their tests alike (cmake/velk_batches.cmake); TEST_BATCH_SIZES gives a folder's tests a size of
# their own, where they cost apart from its sources. ROOMS names folders whose rooms (sub-folders
# by kind) are batched with the folder itself.
function(velk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;ALONE;BATCH_SIZES;TEST_BATCH_SIZES;ROOMS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "(_test|/main)\\.cpp$")
  # A subfolder with a main.cpp holds a program of its own, whose other files are that program's.
  # (Compared as text, not as a pattern: a checkout's path may hold a pattern's characters.)
  set(program_folders)
  foreach(source ${all_sources})
    get_filename_component(folder "${source}" DIRECTORY)
    if(source MATCHES "/main\\.cpp$" AND NOT folder STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      list(APPEND program_folders "${folder}/")
    endif()
  endforeach()
  foreach(folder ${program_folders})
    set(kept)
    foreach(source ${sources})
      string(FIND "${source}" "${folder}" at)
      if(NOT at EQUAL 0)
        list(APPEND kept "${source}")
      endif()
    endforeach()
    set(sources ${kept})
  endforeach()
  set(tests ${all_sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")

  velk_batched_sources(sources ${name} ${sources} ALONE ${ARG_ALONE} SIZES ${ARG_BATCH_SIZES}
                       ROOMS ${ARG_ROOMS})
  # A test file keeps its helpers in a namespace named after the file, so the test files of a
  # folder batch together although many of them name their fixtures alike (Case, field, total...).
  velk_batched_sources(tests ${name}_test ${tests} ALONE ${ARG_ALONE}
                       SIZES ${ARG_BATCH_SIZES} ${ARG_TEST_BATCH_SIZES} ROOMS ${ARG_ROOMS})

  if(sources)
    add_library(${name} ${VELK_LIBRARY_TYPE} ${sources})
    velk_warnings(${name})
    velk_precompiled_headers(${name})
    velk_fuzz_coverage(${name})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${VELK_GENERATED_DIR}")
    target_link_libraries(${name} PUBLIC fmt::fmt ${ARG_DEPS})
  else()
    # A folder whose code has not arrived yet still offers its target to the ones above it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}" "${VELK_GENERATED_DIR}")
    target_link_libraries(${name} INTERFACE fmt::fmt ${ARG_DEPS})
  endif()

  if(tests)
    add_executable(${name}_test ${tests})
    velk_warnings(${name}_test)
    target_link_libraries(${name}_test PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gmock GTest::gtest_main)
    velk_test_headers(${name}_test)
    velk_test_suites(${name}_test ENVIRONMENT "VELK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

# velk_program_beside(<target> <program>): a reader program that <target> starts, where <target>
# finds it (beside itself), and copied there again whenever it is built again.
function(velk_program_beside target program)
  if(CMAKE_CURRENT_BINARY_DIR STREQUAL "${PROJECT_BINARY_DIR}/core")
    add_dependencies(${target} ${program})
    return()
  endif()
  file(RELATIVE_PATH here "${PROJECT_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
  string(MAKE_C_IDENTIFIER "${program}_beside_${here}" copied)
  set(copy "${CMAKE_CURRENT_BINARY_DIR}/${program}")
  if(NOT TARGET ${copied})
    add_custom_command(
      OUTPUT "${copy}"
      COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:${program}>" "${copy}"
      DEPENDS ${program}
      VERBATIM)
    add_custom_target(${copied} DEPENDS "${copy}")
  endif()
  add_dependencies(${target} ${copied})
endfunction()
