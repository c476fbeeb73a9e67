# Run after a test binary is built (see kv_add_test): lists its tests and
# writes a CTest file with one test per GoogleTest suite, named "<suite>.*".
# Each test still runs in a process of its own (tests/support/TestMain.cpp
# forks one per test). A suite's COST is its number of tests, so that CTest
# starts the bigger suites first even without timings of earlier runs. A
# suite whose name matches SPLIT is registered one test per entry instead,
# "<suite>.<test>", each of COST 1, so that its long tests run side by side.
# The names go to <NAME>_TESTS, for kv_test_properties.
#
# In: NAME, EXE, OUT, TIMEOUT, LIST_TIMEOUT (for the listing itself; 60 s
# unless given), ENV (the tests' environment, one NAME=value), SPLIT (a
# regular expression over suite names; none unless given).
if(NOT LIST_TIMEOUT)
  set(LIST_TIMEOUT 60)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT ${LIST_TIMEOUT})
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  # "Suite." at the margin, "  Test" below it; "  # ..." comments follow a
  # parameterised name.
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
    set(tests_${suite} "")
  elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
    math(EXPR count_${suite} "${count_${suite}} + 1")
    list(APPEND tests_${suite} "${CMAKE_MATCH_1}")
  endif()
endforeach()
# One CTest entry: its name, the GoogleTest filter it runs and its cost.
function(kv_entry name filter cost)
  string(APPEND content
    "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${ENV}]==] TIMEOUT ${TIMEOUT} COST ${cost})\n"
    "list(APPEND ${NAME}_TESTS [==[${name}]==])\n")
  set(content "${content}" PARENT_SCOPE)
endfunction()
set(content "set(${NAME}_TESTS)\n")
foreach(suite IN LISTS suites)
  if(NOT SPLIT STREQUAL "" AND suite MATCHES "${SPLIT}")
    foreach(test IN LISTS tests_${suite})
      kv_entry("${suite}.${test}" "${suite}.${test}" 1)
    endforeach()
  else()
    kv_entry("${suite}.*" "${suite}.*" ${count_${suite}})
  endif()
endforeach()
file(WRITE "${OUT}" "${content}")
