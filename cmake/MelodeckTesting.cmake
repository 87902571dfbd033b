set(MELODECK_FIXTURES_DIR ${CMAKE_BINARY_DIR}/fixtures)
set(MELODECK_TEST_ENV
    QT_QPA_PLATFORM=offscreen
    SDL_AUDIODRIVER=dummy
    # No session bus unless a test starts its own: nothing reaches the desktop's bus.
    DBUS_SESSION_BUS_ADDRESS=disabled:
    MELODECK_FIXTURES=${MELODECK_FIXTURES_DIR}
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

# The test functions a QtTest source declares under "slots:", in order, without the data
# functions and the fixture's init and cleanup functions.
function(melodeck_qtest_functions source out)
    file(STRINGS ${source} lines
         REGEX "^ *(public|private|protected)( Q_SLOTS| slots)?:|^    void [A-Za-z0-9_]+\\(\\)")
    set(functions "")
    set(in_slots FALSE)
    foreach(line ${lines})
        if(line MATCHES "^ *(public|private|protected)( Q_SLOTS| slots)?:")
            if(CMAKE_MATCH_2)
                set(in_slots TRUE)
            else()
                set(in_slots FALSE)
            endif()
        elseif(in_slots AND line MATCHES "^    void ([A-Za-z0-9_]+)\\(\\)")
            set(function ${CMAKE_MATCH_1})
            if(NOT function MATCHES "_data$|^(init|cleanup|initTestCase|cleanupTestCase)$")
                list(APPEND functions ${function})
            endif()
        endif()
    endforeach()
    set(${out} ${functions} PARENT_SCOPE)
endfunction()

# melodeck_add_qtest(NAME source.cpp LIBS lib... [TIMEOUT s] [BY_FUNCTION]): one QtTest
# program, run headless. BY_FUNCTION makes each of its test functions a ctest test of its own,
# NAME.function: for a long program, so that a line comes as each function ends and the
# functions run side by side.
function(melodeck_add_qtest name source)
    cmake_parse_arguments(ARG "BY_FUNCTION" "TIMEOUT" "LIBS;LABELS" ${ARGN})
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE
        MELODECK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MELODECK_FIXTURES_DIR="${MELODECK_FIXTURES_DIR}")
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    melodeck_warnings(${name})
    if(TARGET melodeck_fixtures)
        add_dependencies(${name} melodeck_fixtures)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(tests ${name})
    if(ARG_BY_FUNCTION)
        # A function added to the source is a new ctest test: the source is read again.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        melodeck_qtest_functions(${source} functions)
        if(NOT functions)
            message(FATAL_ERROR "${source}: no test function found under slots:")
        endif()
        set(tests "")
        foreach(function ${functions})
            add_test(NAME ${name}.${function} COMMAND ${name} ${function})
            list(APPEND tests ${name}.${function})
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set_property(GLOBAL PROPERTY MELODECK_QTEST_${name} ${tests})
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${MELODECK_TEST_ENV}" TIMEOUT ${ARG_TIMEOUT}
                                             LABELS "${ARG_LABELS}")
endfunction()

# melodeck_qtest_timeout(NAME SECONDS): the time each ctest test of a QtTest program has.
function(melodeck_qtest_timeout name seconds)
    get_property(tests GLOBAL PROPERTY MELODECK_QTEST_${name})
    set_tests_properties(${tests} PROPERTIES TIMEOUT ${seconds})
endfunction()

# Every tests/<area>/tst_*.cpp is one test program linked against that area's library; the
# programs named after BY_FUNCTION are run a function at a time.
function(melodeck_add_qtests_in dir)
    cmake_parse_arguments(ARG "" "" "LIBS;LABELS;BY_FUNCTION" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
    foreach(source ${sources})
        get_filename_component(name ${source} NAME_WE)
        set(by_function "")
        if(name IN_LIST ARG_BY_FUNCTION)
            set(by_function BY_FUNCTION)
        endif()
        melodeck_add_qtest(${name} ${source} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS} ${by_function})
    endforeach()
endfunction()
