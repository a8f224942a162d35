# Read by CTest before the tests run (see qm_discover_test_suites): lists the test program's suites
# and adds a test for every QM_SUITES_BATCH of them in the program's order, named by the program
# and its suites ("test_core:ColorTest+PathUtilsTest+..."), so that "ctest -R Suite" still finds a
# suite and a failing case is named in the test's output. Every test is a process of a large
# sanitized program whose start and exit (the loader, the sanitizers' set-up and the leak check
# at exit) cost about a fifth of a second of processor time, more than most suites' cases take:
# a few suites share that cost. The list is made again whenever the program is newer than it.
# The list is made again too when the settings below change (QM_SUITES_SETTINGS, the file that
# sets them).
# Inputs: QM_SUITES_PROGRAM, QM_SUITES_NAME, QM_SUITES_WORKDIR, QM_SUITES_FILE, QM_SUITES_BATCH
# (suites per test; 1 gives each suite its own), QM_SUITES_SERIAL (the suites that run with no
# other test beside them), QM_SUITES_LONG (the suites that may run for up to 15 minutes); those
# two always have a test of their own.

if(NOT EXISTS "${QM_SUITES_PROGRAM}")
  add_test("${QM_SUITES_NAME}_NOT_BUILT" "${QM_SUITES_NAME}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${QM_SUITES_FILE}" OR NOT "${QM_SUITES_FILE}" IS_NEWER_THAN "${QM_SUITES_PROGRAM}"
   OR NOT "${QM_SUITES_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}"
   OR (QM_SUITES_SETTINGS AND NOT "${QM_SUITES_FILE}" IS_NEWER_THAN "${QM_SUITES_SETTINGS}"))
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
    if(NOT QM_SUITES_BATCH OR QM_SUITES_BATCH LESS 1)
      set(QM_SUITES_BATCH 1)
    endif()
    set(content "")
    set(batch "")
    # Adds the test of the suites in ${batch} (a list), then empties it.
    macro(qm_suites_flush)
      if(batch)
        list(JOIN batch "+" joined)
        set(test "${QM_SUITES_NAME}:${joined}")
        list(TRANSFORM batch APPEND ".*" OUTPUT_VARIABLE patterns)
        list(JOIN patterns ":" filter)
        string(APPEND content
          "add_test([==[${test}]==] [==[${QM_SUITES_PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
          "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${QM_SUITES_WORKDIR}]==])\n")
        foreach(member IN LISTS batch)
          list(FIND QM_SUITES_SERIAL "${member}" serial)
          if(serial GREATER -1)
            string(APPEND content "set_tests_properties([==[${test}]==] PROPERTIES RUN_SERIAL TRUE)\n")
          endif()
          list(FIND QM_SUITES_LONG "${member}" long)
          if(long GREATER -1)
            string(APPEND content "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT 900)\n")
          endif()
        endforeach()
        set(batch "")
      endif()
    endmacro()
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        list(FIND QM_SUITES_SERIAL "${suite}" serial)
        list(FIND QM_SUITES_LONG "${suite}" long)
        if(serial GREATER -1 OR long GREATER -1)
          # A suite of its own: the batch before it keeps its order.
          qm_suites_flush()
          list(APPEND batch "${suite}")
          qm_suites_flush()
        else()
          list(APPEND batch "${suite}")
          list(LENGTH batch size)
          if(NOT size LESS QM_SUITES_BATCH)
            qm_suites_flush()
          endif()
        endif()
      endif()
    endforeach()
    qm_suites_flush()
    file(WRITE "${QM_SUITES_FILE}" "${content}")
  endif()
endif()
include("${QM_SUITES_FILE}")
