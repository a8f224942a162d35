# Helpers that make one library per layer folder and one test program per test folder.
# Sources are found by globbing, so adding a file to a folder needs no CMake change.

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
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# The test environment (headless drivers, a user folder inside the build tree, sanitizer settings)
# is set by the support library inside every test program: see tests/support/TestEnvironment.cpp.
function(_qm_gtest_executable name srcs link)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${link} qm_test_support GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# qm_test_tree(PREFIX DIR LINK libs...): one test program for the files directly in DIR and one
# for each sub-folder of DIR (with everything beneath it).
function(qm_test_tree prefix dir)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB top CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(top)
    _qm_gtest_executable(${prefix} "${top}" "${ARG_LINK}")
  endif()
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true ${dir}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child})
      get_filename_component(leaf ${child} NAME)
      file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${child}/*.cpp)
      if(srcs)
        _qm_gtest_executable(${prefix}_${leaf} "${srcs}" "${ARG_LINK}")
      endif()
    endif()
  endforeach()
endfunction()
