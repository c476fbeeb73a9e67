# Run after a test binary is built (see kv_add_test): lists its tests and
# writes a CTest file with one test per GoogleTest suite, named "<suite>.*".
# Each test still runs in a process of its own (tests/support/TestMain.cpp
# forks one per test). A suite's COST is its number of tests, so that CTest
# starts the bigger suites first even without timings of earlier runs. A
# suite whose name matches SPLIT is registered one test per entry instead,
# "<suite>.<test>", each of COST 1, so that its long tests run side by side.
# With GROUPS, every test of the binary is registered instead, GROUPS tests
# to an entry in the order they are listed, "<first>..<last>" (COST: its
# number of tests), for binaries of short tests that each build a window:
# the runner forks each from a process that has loaded the libraries once.
# The names go to <NAME>_TESTS, for kv_test_properties; with a PREFIX
# (registrations of the same binary again, in another environment) they are
# added to it.
#
# In: NAME, EXE, OUT, TIMEOUT, LIST_TIMEOUT (for the listing itself; 60 s
# unless given), ENV (the tests' environment, one NAME=value), SCALE (a
# display scale the tests run at: QT_SCALE_FACTOR; none unless given),
# PREFIX (put before every entry's name), SPLIT (a regular expression over
# suite names; none unless given), GROUPS (tests to an entry; none unless
# given), ONE_CORE (true: each entry asks CTest for one of its "cores").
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
if(NOT SCALE STREQUAL "")
  string(APPEND ENV ";QT_SCALE_FACTOR=${SCALE}")
endif()
set(cores "")
if(ONE_CORE)
  set(cores " RESOURCE_GROUPS cores:1")
endif()
# One CTest entry: its name, the GoogleTest filter it runs and its cost.
function(kv_entry name filter cost)
  string(APPEND content
    "add_test([==[${PREFIX}${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${PREFIX}${name}]==] PROPERTIES ENVIRONMENT [==[${ENV}]==] TIMEOUT ${TIMEOUT} COST ${cost}${cores})\n"
    "list(APPEND ${NAME}_TESTS [==[${PREFIX}${name}]==])\n")
  set(content "${content}" PARENT_SCOPE)
endfunction()
if(PREFIX STREQUAL "")
  set(content "set(${NAME}_TESTS)\n")
else()
  set(content "")
endif()
if(GROUPS)
  set(group "")
  set(first "")
  set(count 0)
  foreach(suite IN LISTS suites)
    foreach(test IN LISTS tests_${suite})
      if(count EQUAL 0)
        set(first "${suite}.${test}")
        set(group "${suite}.${test}")
      else()
        string(APPEND group ":${suite}.${test}")
      endif()
      set(last "${suite}.${test}")
      math(EXPR count "${count} + 1")
      if(count EQUAL GROUPS)
        kv_entry("${first}..${last}" "${group}" ${count})
        set(count 0)
      endif()
    endforeach()
  endforeach()
  if(count GREATER 1)
    kv_entry("${first}..${last}" "${group}" ${count})
  elseif(count EQUAL 1)
    kv_entry("${first}" "${group}" 1)
  endif()
  set(suites "")
endif()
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
