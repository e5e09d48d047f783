# quom_test(NAME SOURCES ... [LIBS ...] [PHONES personality:model ...] [ADB] [XVFB] [ENV ...] [TIMEOUT s])
#   Builds a GoogleTest executable and registers it with CTest. On the Windows
#   build it runs under Wine. With PHONES (or ADB) it runs inside the harness,
#   which starts a private ADB server and the requested virtual phones. With
#   XVFB it gets a display of its own (windows need one under Wine). Give XVFB also to
#   a test that only makes Wine start its desktop (it lists windows, or decodes images
#   with GDI+): Wine has one desktop for all its programs, drawn by the driver of the
#   program that started it, and one started without a display leaves a window test
#   starting meanwhile without a window driver: its program ends at once.
function(quom_test name)
    cmake_parse_arguments(T "ADB;XVFB" "TIMEOUT" "SOURCES;LIBS;PHONES;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} quom_testenv GTest::gtest_main)
    set(cmd ${QUOM_RUN_EXE} $<TARGET_FILE:${name}>)
    if(T_XVFB)
        set(cmd xvfb-run -a -s "-screen 0 1024x768x24" ${cmd})
    endif()
    if(T_ADB OR T_PHONES)
        set(harness ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/harness/with_adb.py)
        foreach(p IN LISTS T_PHONES)
            list(APPEND harness --phone ${p})
        endforeach()
        set(cmd ${harness} -- ${cmd})
    endif()
    add_test(NAME ${name} COMMAND ${cmd} WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    if(T_XVFB)
        # Windows under Wine compete for input and focus: one window test at a time.
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK quom_desktop)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QUOM_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUOM_THIRD_PARTY=${QUOM_THIRD_PARTY};QUOM_BUILD_DIR=${CMAKE_BINARY_DIR};${T_ENV}")
endfunction()

# quom_fuzz_target(NAME CORPUS dir SOURCES ... [INCLUDES ...] [LIBS ...] [ENV ...])
#   A libFuzzer target (clang, native build, with its sanitizers). The code under
#   test belongs in SOURCES, compiled into the target, so that libFuzzer sees its
#   coverage. Its seed corpus runs once with the tests: each seed is executed,
#   nothing is fuzzed. Fuzz longer: ./dev fuzz [SECONDS]
function(quom_fuzz_target name)
    cmake_parse_arguments(F "" "CORPUS" "SOURCES;INCLUDES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_include_directories(${name} PRIVATE ${F_INCLUDES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}_seeds COMMAND ${name} -runs=0 ${F_CORPUS})
    set_tests_properties(${name}_seeds PROPERTIES TIMEOUT 120 ENVIRONMENT "${F_ENV}")
endfunction()
