# Helpers that make one library per layer folder and one test program per test folder.
# Sources are found by globbing, so adding a file to a folder needs no CMake change.
#
# Build speed. Every library and test program is a unity build: its sources are compiled in
# batches, each batch one translation unit that includes several .cpp files, so the common headers
# are parsed once per batch instead of once per file. Targets with several batches also get a
# precompiled header of the heavy common headers (the standard library, and GoogleTest for tests).
#
# Batches. A file joins a batch picked from a hash of its path, within the pool of its first
# sub-folder under the target's folder (files of one area share most of their headers). A pool of
# N files has the smallest power of two of batches that keeps the average batch at most
# QM_UNITY_BATCH_SIZE files, so adding or removing a file changes only its own batch (and rarely,
# when a pool doubles, all of that pool's batches); the other batches stay as ccache knows them.
#
# A file that cannot share a translation unit (it defines a file-local name that another file of
# its batch also defines, or leaves a macro defined) is best fixed by giving the names distinct
# spellings. Where that is not wanted, the file opts out with a comment line that holds the marker
# NO_UNITY_BUILD and says why, for example:
#     // NO_UNITY_BUILD: its SDL callbacks share names with the audio device's
# The marker is read when CMake configures (./test.sh configures every time; in a build folder of
# your own, re-run cmake after adding the marker to an existing file). The file is then compiled
# on its own, still with the precompiled header. -DQM_UNITY=OFF builds every file on its own.

option(QM_UNITY "Compile the sources of each target in batches (unity build)" ON)
set(QM_UNITY_BATCH_SIZE 8 CACHE STRING "Largest average number of source files in one unity batch")

# Standard headers most files include; precompiled for every target with several units.
set(QM_PCH_HEADERS
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <limits>
  <map> <memory> <optional> <set> <string> <string_view> <unordered_map> <utility> <vector>)
set(QM_TEST_PCH_HEADERS ${QM_PCH_HEADERS} <gtest/gtest.h>)

if(QM_UNITY)
  # GCC warns when a class with external linkage uses a type of an anonymous namespace in an
  # included file; a batch includes every .cpp, so the warning would fire for every test fixture.
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
endif()

# Puts the sources of target (all below root) into unity batches; returns in out_units how many
# translation units the target then has.
function(_qm_unity target root srcs out_units)
  if(NOT QM_UNITY)
    list(LENGTH srcs n)
    set(${out_units} ${n} PARENT_SCOPE)
    return()
  endif()
  set(pools)
  set(units 0)
  foreach(src IN LISTS srcs)
    file(STRINGS ${src} marker REGEX "NO_UNITY_BUILD" LIMIT_COUNT 1)
    if(marker)
      math(EXPR units "${units} + 1")
      continue()
    endif()
    file(RELATIVE_PATH rel ${root} ${src})
    string(FIND "${rel}" "/" slash)
    if(slash GREATER 0)
      string(SUBSTRING "${rel}" 0 ${slash} pool)
      string(MAKE_C_IDENTIFIER "${pool}" pool)
    else()
      set(pool "top")
    endif()
    if(NOT pool IN_LIST pools)
      list(APPEND pools ${pool})
      set(pool_${pool})
    endif()
    list(APPEND pool_${pool} ${src})
  endforeach()
  foreach(pool IN LISTS pools)
    list(LENGTH pool_${pool} n)
    set(batches 1)
    while(batches LESS 1024)
      math(EXPR room "${batches} * ${QM_UNITY_BATCH_SIZE}")
      if(room GREATER_EQUAL n)
        break()
      endif()
      math(EXPR batches "${batches} * 2")
    endwhile()
    set(used)
    foreach(src IN LISTS pool_${pool})
      file(RELATIVE_PATH rel ${root} ${src})
      string(MD5 hash "${rel}")
      string(SUBSTRING "${hash}" 0 6 hash)
      math(EXPR batch "0x${hash} % ${batches}")
      set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${pool}_${batch}")
      if(NOT batch IN_LIST used)
        list(APPEND used ${batch})
      endif()
    endforeach()
    list(LENGTH used used_count)
    math(EXPR units "${units} + ${used_count}")
  endforeach()
  # Files without a group (the opted-out ones) are compiled on their own.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set(${out_units} ${units} PARENT_SCOPE)
endfunction()

# qm_layer_library(NAME DIR [KIND STATIC|OBJECT] [EXCLUDE regex...] [LINK libs...])
function(qm_layer_library name dir)
  cmake_parse_arguments(ARG "" "KIND" "EXCLUDE;LINK" ${ARGN})
  if(NOT ARG_KIND)
    set(ARG_KIND STATIC)
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  if(srcs)
    add_library(${name} ${ARG_KIND} ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    _qm_unity(${name} ${dir} "${srcs}" units)
    # A precompiled header costs one compile of its own: worth it only for several units.
    if(units GREATER 2)
      target_precompile_headers(${name} PRIVATE ${QM_PCH_HEADERS})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# The test environment (headless drivers, a user folder inside the build tree, sanitizer settings)
# is set by the support library inside every test program: see tests/support/TestEnvironment.cpp.
# Each test suite of a program is one CTest test (see QmGTestSuites.cmake), so a suite's cases
# share one process start. pch: the target whose precompiled header the program reuses.
function(_qm_gtest_executable name srcs link root pch)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${link} qm_test_support GTest::gmock GTest::gtest_main)
  _qm_unity(${name} ${root} "${srcs}" units)
  target_precompile_headers(${name} REUSE_FROM ${pch})
  qm_discover_test_suites(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# qm_discover_test_suites(TARGET [WORKING_DIRECTORY dir]): before the tests run, CTest asks the
# program for its test list and adds one test per suite, named PROGRAM:SUITE, that runs the suite's
# cases in one process (gtest prints each failing case by name).
function(qm_discover_test_suites target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(QM_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(QM_SUITES_NAME [==[${target}]==])
set(QM_SUITES_WORKDIR [==[${ARG_WORKING_DIRECTORY}]==])
set(QM_SUITES_FILE [==[${base}_tests.cmake]==])
include([==[${QM_GTEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
set(QM_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QmGTestSuites.cmake)

# qm_test_tree(PREFIX DIR LINK libs...): one test program for the files directly in DIR and one
# for each sub-folder of DIR (with everything beneath it). The programs of one tree link the same
# libraries, so they compile with the same flags and share one precompiled header, made by a
# target of its own that the programs wait for (a program of the tree would make them wait for its
# link as well).
function(qm_test_tree prefix dir)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  set(pch ${prefix}_pch)
  set(pch_source ${CMAKE_CURRENT_BINARY_DIR}/${pch}.cpp)
  if(NOT EXISTS ${pch_source})
    file(WRITE ${pch_source} "// Owner of the precompiled header of the ${prefix} test programs.\n")
  endif()
  add_library(${pch} OBJECT ${pch_source})
  target_link_libraries(${pch} PRIVATE ${ARG_LINK} qm_test_support GTest::gmock GTest::gtest_main)
  target_precompile_headers(${pch} PRIVATE ${QM_TEST_PCH_HEADERS})
  file(GLOB top CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(top)
    _qm_gtest_executable(${prefix} "${top}" "${ARG_LINK}" ${dir} ${pch})
  endif()
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true ${dir}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child})
      get_filename_component(leaf ${child} NAME)
      file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${child}/*.cpp)
      if(srcs)
        _qm_gtest_executable(${prefix}_${leaf} "${srcs}" "${ARG_LINK}" ${child} ${pch})
      endif()
    endif()
  endforeach()
endfunction()
