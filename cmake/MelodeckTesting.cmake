# melodeck_add_qtest(NAME source.cpp LIBS lib...): one QtTest program, run headless.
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

function(melodeck_add_qtest name source)
    cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;LABELS" ${ARGN})
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE
        MELODECK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MELODECK_FIXTURES_DIR="${MELODECK_FIXTURES_DIR}")
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    melodeck_warnings(${name})
    if(TARGET melodeck_fixtures)
        add_dependencies(${name} melodeck_fixtures)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${MELODECK_TEST_ENV}" TIMEOUT ${ARG_TIMEOUT}
                                            LABELS "${ARG_LABELS}")
endfunction()

# Every tests/<area>/tst_*.cpp is one test program linked against that area's library.
function(melodeck_add_qtests_in dir)
    cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
    foreach(source ${sources})
        get_filename_component(name ${source} NAME_WE)
        melodeck_add_qtest(${name} ${source} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS})
    endforeach()
endfunction()
