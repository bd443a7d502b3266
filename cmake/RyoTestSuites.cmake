# Run after a test program is built: lists its tests and writes CTEST_FILE,
# which gives ctest one test per group of test suites of the program, named
# "<program>.<suite>,<suite>...": a group's tests run in one process, as a
# process start under the sanitizers costs as much as many small tests. Tests
# named in SERIAL keep a ctest test each (their own name) and run alone.
# Each test of a suite named in LONG gets a ctest test of its own too, but
# runs beside the others, and starts before them (see LONG_COST below).
#
# -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D WORKING_DIRECTORY=...
# -D LABELS=... -D ENVIRONMENT=NAME=value|NAME=value -D SERIAL=name|name
# -D LONG=suite|suite -D SUITE_TIMEOUT=seconds -D GROUP_TESTS=count
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" SERIAL "${SERIAL}")
string(REPLACE "|" ";" LONG "${LONG}")
string(REPLACE "|" ";" ENVIRONMENT "${ENVIRONMENT}")

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE _listing
  ERROR_VARIABLE _errors
  RESULT_VARIABLE _result
  TIMEOUT 120)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "cannot list the tests of ${TEST_EXECUTABLE} (${_result}):\n${_listing}\n${_errors}")
endif()

string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")

set(_suites "")
set(_suite "")
foreach(_line IN LISTS _lines)
  # gtest's own lines, and type or value comments after two spaces and '#'.
  string(REGEX REPLACE "  #.*$" "" _name "${_line}")
  if(_name MATCHES "^[A-Za-z_0-9/]+\\.$")
    string(REGEX REPLACE "\\.$" "" _suite "${_name}")
    list(APPEND _suites "${_suite}")
    set(_tests_${_suite} "")
    set(_serial_${_suite} "")
    set(_long_${_suite} "")
  elseif(_name MATCHES "^  ([A-Za-z_0-9/]+)$" AND NOT _suite STREQUAL "")
    set(_full "${_suite}.${CMAKE_MATCH_1}")
    if("${_full}" IN_LIST SERIAL)
      list(APPEND _serial_${_suite} "${_full}")
    elseif("${_suite}" IN_LIST LONG)
      # A disabled test would only start the program to run nothing.
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        list(APPEND _long_${_suite} "${_full}")
      endif()
    else()
      list(APPEND _tests_${_suite} "${_full}")
    endif()
  endif()
endforeach()

function(_ryo_bracket out text)
  set(${out} "[==[${text}]==]" PARENT_SCOPE)
endfunction()

get_filename_component(_program "${TEST_EXECUTABLE}" NAME)
set(_content "")
_ryo_bracket(_exe "${TEST_EXECUTABLE}")
_ryo_bracket(_dir "${WORKING_DIRECTORY}")
_ryo_bracket(_labels "${LABELS}")
_ryo_bracket(_env "${ENVIRONMENT}")
# Suites run together, in the order of the listing, until a process has
# GROUP_TESTS tests or more: starting a test program under the sanitizers
# costs most of a second (mapping it, registering its globals, the leak
# check at its end), which a thousand processes paid again and again. A
# group's test is named after its suites, so "ctest -R <suite>" finds it.
if(NOT GROUP_TESTS)
  set(GROUP_TESTS 1)
endif()
set(_group "")
set(_group_tests 0)
function(_ryo_flush_group)
  if(NOT _group)
    return()
  endif()
  set(_filters "")
  set(_skip "")
  foreach(_suite IN LISTS _group)
    list(APPEND _filters "${_suite}.*")
    list(APPEND _skip ${_serial_${_suite}})
  endforeach()
  string(REPLACE ";" ":" _filter "${_filters}")
  if(_skip)
    # The suites' other tests: all but the serial ones.
    string(REPLACE ";" ":" _skip "${_skip}")
    string(APPEND _filter "-${_skip}")
  endif()
  string(REPLACE ";" "," _names "${_group}")
  _ryo_bracket(_name "${_program}.${_names}")
  _ryo_bracket(_f "--gtest_filter=${_filter}")
  string(APPEND _content
    "add_test(${_name} ${_exe} ${_f})\n"
    "set_tests_properties(${_name} PROPERTIES WORKING_DIRECTORY ${_dir} LABELS ${_labels} "
    "ENVIRONMENT ${_env} TIMEOUT ${SUITE_TIMEOUT})\n")
  set(_content "${_content}" PARENT_SCOPE)
  set(_group "" PARENT_SCOPE)
  set(_group_tests 0 PARENT_SCOPE)
endfunction()
# A long test (one that starts the client and plays a road or a tour in it,
# minutes under the sanitizers) starts first: in a fresh build folder ctest
# has no times of an earlier run and starts the tests in the order they are
# listed, so a test of minutes listed late keeps the suite going at its end.
# With a cost, ctest starts the costly tests first and fills the other slots
# with the short ones around them.
set(LONG_COST 600)
foreach(_suite IN LISTS _suites)
  foreach(_full IN LISTS _long_${_suite})
    _ryo_bracket(_name "${_full}")
    _ryo_bracket(_f "--gtest_filter=${_full}")
    string(APPEND _content
      "add_test(${_name} ${_exe} ${_f})\n"
      "set_tests_properties(${_name} PROPERTIES WORKING_DIRECTORY ${_dir} LABELS ${_labels} "
      "ENVIRONMENT ${_env} TIMEOUT ${SUITE_TIMEOUT} COST ${LONG_COST})\n")
  endforeach()
  if(_tests_${_suite})
    list(APPEND _group "${_suite}")
    list(LENGTH _tests_${_suite} _n)
    math(EXPR _group_tests "${_group_tests} + ${_n}")
    if(_group_tests GREATER_EQUAL GROUP_TESTS)
      _ryo_flush_group()
    endif()
  endif()
  foreach(_full IN LISTS _serial_${_suite})
    _ryo_bracket(_name "${_full}")
    _ryo_bracket(_f "--gtest_filter=${_full}")
    string(APPEND _content
      "add_test(${_name} ${_exe} ${_f})\n"
      "set_tests_properties(${_name} PROPERTIES WORKING_DIRECTORY ${_dir} LABELS ${_labels} "
      "ENVIRONMENT ${_env} RUN_SERIAL TRUE)\n")
  endforeach()
endforeach()
_ryo_flush_group()
file(WRITE "${CTEST_FILE}" "${_content}")
