# Read by CTest before the tests run (see qm_discover_test_suites): lists the test program's suites
# and adds one test per suite. The list is made again whenever the program is newer than it.
# Inputs: QM_SUITES_PROGRAM, QM_SUITES_NAME, QM_SUITES_WORKDIR, QM_SUITES_FILE, QM_SUITES_SERIAL
# (the suites that run with no other test beside them), QM_SUITES_LONG (the suites that may run for
# up to 15 minutes).

if(NOT EXISTS "${QM_SUITES_PROGRAM}")
  add_test("${QM_SUITES_NAME}_NOT_BUILT" "${QM_SUITES_NAME}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${QM_SUITES_FILE}" OR NOT "${QM_SUITES_FILE}" IS_NEWER_THAN "${QM_SUITES_PROGRAM}"
   OR NOT "${QM_SUITES_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(
    COMMAND "${QM_SUITES_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${QM_SUITES_WORKDIR}"
    TIMEOUT 60
    RESULT_VARIABLE result
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    # A program that cannot even list its tests shows up as one failing test with its output.
    file(WRITE "${QM_SUITES_FILE}"
      "add_test([==[${QM_SUITES_NAME}:LIST_FAILED]==] [==[${QM_SUITES_PROGRAM}]==] --gtest_list_tests)\n"
      "set_tests_properties([==[${QM_SUITES_NAME}:LIST_FAILED]==] PROPERTIES WORKING_DIRECTORY [==[${QM_SUITES_WORKDIR}]==])\n")
  else()
    # The listing: a line "Suite." (or "Prefix/Suite/0.  # TypeParam = ...") per suite, followed by
    # its cases indented.
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(content "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        set(test "${QM_SUITES_NAME}:${suite}")
        string(APPEND content
          "add_test([==[${test}]==] [==[${QM_SUITES_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
          "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${QM_SUITES_WORKDIR}]==])\n")
        list(FIND QM_SUITES_SERIAL "${suite}" serial)
        if(serial GREATER -1)
          string(APPEND content "set_tests_properties([==[${test}]==] PROPERTIES RUN_SERIAL TRUE)\n")
        endif()
        list(FIND QM_SUITES_LONG "${suite}" long)
        if(long GREATER -1)
          string(APPEND content "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT 900)\n")
        endif()
      endif()
    endforeach()
    file(WRITE "${QM_SUITES_FILE}" "${content}")
  endif()
endif()
include("${QM_SUITES_FILE}")
