# Helpers that make one library per layer folder and one test program per test folder.
# Sources are found by globbing, so adding a file to a folder needs no CMake change.
#
# Build speed. Every library and test program is a unity build: its sources are compiled in
# batches, each batch one translation unit that includes several .cpp files, so the common headers
# are parsed once per batch instead of once per file, and every target compiles with a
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
# Test programs take larger batches: a test batch's time is mostly its own code and the inline
# library code it instantiates, which a batch generates once for all its files (two batches of the
# network tests compiled as one took 25 % less than the two apart, at 1.3 GB of memory).
set(QM_TEST_UNITY_BATCH_SIZE 16 CACHE STRING "Largest average number of test source files in one unity batch")
# A test batch takes up to about 2 GB of memory to compile: the test batches compile in a pool of
# one job per 2 GB of the machine's memory (Ninja), so that a build with a job per core on a machine
# of many cores and little memory does not run out of it.
cmake_host_system_information(RESULT qm_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR qm_test_compile_jobs "${qm_memory_mb} / 2048")
if(qm_test_compile_jobs LESS 1)
  set(qm_test_compile_jobs 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS qm_test_compile=${qm_test_compile_jobs})

if(QM_UNITY)
  # GCC warns when a class with external linkage uses a type of an anonymous namespace in an
  # included file; a batch includes every .cpp, so the warning would fire for every test fixture.
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
endif()

# Precompiled headers. Every target compiles with the same definitions and code options, so one
# precompiled header serves all libraries and one (with GoogleTest) all test programs; each is made
# once, by an owner target of its own, before the targets that use it compile. Should a target
# ever compile with different options, GCC says that it cannot use the header (-Winvalid-pch) and
# reads the headers as text: slower, never wrong.
set(QM_PCH_HEADERS
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <limits>
  <map> <memory> <optional> <set> <string> <string_view> <unordered_map> <utility> <vector>)
set(QM_TEST_PCH_HEADERS ${QM_PCH_HEADERS} <gtest/gtest.h>)

# Test code. In the sanitizer test build the test programs' own sources compile at -O0 (the
# libraries they test keep -O1): optimising the many test batches was most of the build's time
# (one batch took 84 CPU-seconds at -O1, 35 at -O0), and the tests spend their time in the
# libraries. The sanitizers and line tables stay. The test programs' precompiled header is made
# with the same options, or GCC could not use it.
# AddressSanitizer checks the test code's memory accesses through calls into its runtime rather
# than inline code at each access (the same checks and reports; slower test code, which is not
# where the tests spend their time): a test batch compiles in about 12 % less time.
set(QM_TEST_CODE_OPTIONS)
if(QM_SANITIZE)
  set(QM_TEST_CODE_OPTIONS -O0 --param=asan-instrumentation-with-call-threshold=0)
endif()

# _qm_pch_owner(NAME HEADERS [OPTIONS opts...] LINK libs...): an object library that only makes a
# precompiled header, for C++ and for C (a C one of <stddef.h> alone), so that a library with C
# files can share it. OPTIONS are compile options of the targets that use it.
function(_qm_pch_owner name headers)
  cmake_parse_arguments(ARG "" "" "OPTIONS;LINK" ${ARGN})
  set(srcs)
  foreach(ext cpp c)
    set(src ${CMAKE_BINARY_DIR}/${name}.${ext})
    if(NOT EXISTS ${src})
      file(WRITE ${src} "/* Owner of a precompiled header shared by many targets. */\n")
    endif()
    list(APPEND srcs ${src})
  endforeach()
  add_library(${name} OBJECT ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  if(ARG_OPTIONS)
    target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
  endif()
  set(listed ${headers})
  list(TRANSFORM headers REPLACE "^<(.*)>$" "$<$<COMPILE_LANGUAGE:CXX>:<\\1$<ANGLE-R>>")
  target_precompile_headers(${name} PRIVATE ${headers} "$<$<COMPILE_LANGUAGE:C>:<stddef.h$<ANGLE-R>>")
  # ccache keys every compilation that uses a precompiled header on that header's bytes, and GCC
  # never makes the same bytes twice (they hold addresses of the compiler's memory). Whenever the
  # header is compiled anew (in another clone after its cache entry was evicted, or when two builds
  # compiled it at once and the later one replaced the entry), every batch that uses it would miss
  # once. So ccache is told (CCACHE_PCH_EXTSUM=1, set by test.sh, run.sh and fuzz/run.sh beside
  # CCACHE_BASEDIR) to hash a file NAME.gch.sum in its place: what the header is made of and how.
  # That is enough, because ccache also hashes the compile line and the text of every header the
  # compilation includes, the precompiled ones among them (its preprocessor reads them as text).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    get_target_property(options ${name} COMPILE_OPTIONS)
    get_target_property(definitions ${name} COMPILE_DEFINITIONS)
    # The same in every clone: the options name the clone's folder only to take it out of __FILE__.
    string(REPLACE "${CMAKE_SOURCE_DIR}" "<source>" options "${options}")
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    foreach(lang CXX C)
      if(lang STREQUAL "CXX")
        set(gch ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.dir/cmake_pch.hxx.gch)
        set(made_of "${listed}")
      else()
        set(gch ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.dir/cmake_pch.h.gch)
        set(made_of "<stddef.h>")
      endif()
      file(CONFIGURE OUTPUT ${gch}.sum @ONLY CONTENT
"precompiled header ${name} (${lang}) of ${made_of}
compiler ${CMAKE_${lang}_COMPILER_ID} ${CMAKE_${lang}_COMPILER_VERSION} ${CMAKE_${lang}_COMPILER}
flags ${CMAKE_${lang}_FLAGS} ${CMAKE_${lang}_FLAGS_${config}} ${CMAKE_${lang}_STANDARD}
options ${options}
definitions ${definitions}
libraries ${ARG_LINK}
")
    endforeach()
  endif()
endfunction()
_qm_pch_owner(qm_pch "${QM_PCH_HEADERS}" LINK fmt::fmt)
if(QM_BUILD_TESTS)
  _qm_pch_owner(qm_test_pch "${QM_TEST_PCH_HEADERS}" OPTIONS ${QM_TEST_CODE_OPTIONS} LINK fmt::fmt GTest::gtest)
endif()

# Puts the sources of target (all below root) into unity batches.
function(_qm_unity target root srcs size)
  if(NOT QM_UNITY)
    return()
  endif()
  set(pools)
  foreach(src IN LISTS srcs)
    file(STRINGS ${src} marker REGEX "NO_UNITY_BUILD" LIMIT_COUNT 1)
    if(marker)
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
      math(EXPR room "${batches} * ${size}")
      if(room GREATER_EQUAL n)
        break()
      endif()
      math(EXPR batches "${batches} * 2")
    endwhile()
    foreach(src IN LISTS pool_${pool})
      file(RELATIVE_PATH rel ${root} ${src})
      string(MD5 hash "${rel}")
      string(SUBSTRING "${hash}" 0 6 hash)
      math(EXPR batch "0x${hash} % ${batches}")
      set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${pool}_${batch}")
    endforeach()
  endforeach()
  # Files without a group (the opted-out ones) are compiled on their own.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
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
    _qm_unity(${name} ${dir} "${srcs}" ${QM_UNITY_BATCH_SIZE})
    target_precompile_headers(${name} REUSE_FROM qm_pch)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# qm_fixed_address_program(TARGET): links a program of the test build at a fixed address (not
# position-independent). Every test is a process of its own, and a sanitized test program holds
# millions of addresses in its data (the sanitizers' records of its globals and checks): loaded
# anywhere, the loader rewrote each of them at every start (copying every page they sit on), about
# half of the processor time of a test program that runs nothing. At a fixed address the linker
# writes them once. The objects stay as compiled; the game program is left as it is shipped.
function(qm_fixed_address_program target)
  target_link_options(${target} PRIVATE -no-pie)
endfunction()

# The test environment (headless drivers, a user folder inside the build tree, sanitizer settings)
# is set by the support library inside every test program: see tests/support/TestEnvironment.cpp.
# A few test suites of a program make one CTest test (see QmGTestSuites.cmake), so their cases
# share one process start.
function(_qm_gtest_executable name srcs link root)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${link} qm_test_support GTest::gmock GTest::gtest_main)
  qm_fixed_address_program(${name})
  target_compile_options(${name} PRIVATE ${QM_TEST_CODE_OPTIONS})
  set_property(TARGET ${name} PROPERTY JOB_POOL_COMPILE qm_test_compile)
  _qm_unity(${name} ${root} "${srcs}" ${QM_TEST_UNITY_BATCH_SIZE})
  target_precompile_headers(${name} REUSE_FROM qm_test_pch)
  qm_discover_test_suites(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# qm_discover_test_suites(TARGET [WORKING_DIRECTORY dir]): before the tests run, CTest asks the
# program for its test list and adds one test per QM_SUITES_PER_TEST suites (one per suite when
# unset, and for the programs in QM_UNBATCHED_TEST_PROGRAMS), named PROGRAM:SUITE+SUITE..., that
# runs their cases in one process (gtest prints each failing case by name). The suites named in the
# list QM_SERIAL_SUITES run with no other test beside them; those in QM_LONG_SUITES may run for up
# to 15 minutes (others take the test command's limit); each of those has a test of its own.
function(qm_discover_test_suites target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  # Suites per test: QM_SUITES_PER_TEST, or one for the programs of QM_UNBATCHED_TEST_PROGRAMS.
  set(batch 1)
  if(QM_SUITES_PER_TEST AND NOT target IN_LIST QM_UNBATCHED_TEST_PROGRAMS)
    set(batch ${QM_SUITES_PER_TEST})
  endif()
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(QM_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(QM_SUITES_NAME [==[${target}]==])
set(QM_SUITES_BATCH ${batch})
set(QM_SUITES_SETTINGS [==[${base}_include.cmake]==])
set(QM_SUITES_WORKDIR [==[${ARG_WORKING_DIRECTORY}]==])
set(QM_SUITES_FILE [==[${base}_tests.cmake]==])
set(QM_SUITES_SERIAL [==[${QM_SERIAL_SUITES}]==])
set(QM_SUITES_LONG [==[${QM_LONG_SUITES}]==])
include([==[${QM_GTEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
set(QM_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QmGTestSuites.cmake)

# qm_test_tree(PREFIX DIR LINK libs...): one test program for the files directly in DIR and one
# for each sub-folder of DIR (with everything beneath it).
function(qm_test_tree prefix dir)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB top CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(top)
    _qm_gtest_executable(${prefix} "${top}" "${ARG_LINK}" ${dir})
  endif()
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true ${dir}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child})
      get_filename_component(leaf ${child} NAME)
      file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${child}/*.cpp)
      if(srcs)
        _qm_gtest_executable(${prefix}_${leaf} "${srcs}" "${ARG_LINK}" ${child})
      endif()
    endif()
  endforeach()
endfunction()
