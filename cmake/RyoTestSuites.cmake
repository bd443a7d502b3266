# Run after a test program is built: lists its tests and writes CTEST_FILE,
# which gives ctest one test per test suite of the program, named
# "<program>.<suite>". A suite's tests run in one process: a process start
# under the sanitizers costs as much as many small tests. Tests named in
# SERIAL keep a ctest test each (their own name) and run alone.
#
# -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D WORKING_DIRECTORY=...
# -D LABELS=... -D ENVIRONMENT=... -D SERIAL=name|name -D SUITE_TIMEOUT=seconds
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" SERIAL "${SERIAL}")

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
  elseif(_name MATCHES "^  ([A-Za-z_0-9/]+)$" AND NOT _suite STREQUAL "")
    set(_full "${_suite}.${CMAKE_MATCH_1}")
    if("${_full}" IN_LIST SERIAL)
      list(APPEND _serial_${_suite} "${_full}")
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
foreach(_suite IN LISTS _suites)
  if(_tests_${_suite})
    if(_serial_${_suite})
      # The suite's other tests: all but the serial ones.
      string(REPLACE ";" ":" _skip "${_serial_${_suite}}")
      set(_filter "${_suite}.*-${_skip}")
    else()
      set(_filter "${_suite}.*")
    endif()
    _ryo_bracket(_name "${_program}.${_suite}")
    _ryo_bracket(_f "--gtest_filter=${_filter}")
    string(APPEND _content
      "add_test(${_name} ${_exe} ${_f})\n"
      "set_tests_properties(${_name} PROPERTIES WORKING_DIRECTORY ${_dir} LABELS ${_labels} "
      "ENVIRONMENT ${_env} TIMEOUT ${SUITE_TIMEOUT})\n")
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
file(WRITE "${CTEST_FILE}" "${_content}")
