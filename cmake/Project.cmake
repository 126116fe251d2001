# Shared build settings: warnings, sanitizers and the test helper.

# 64-bit file offsets everywhere: on 32-bit targets stat, readdir and seeks then work on large files
# and on 64-bit file systems (inode numbers beyond 32 bits), as they do on 64-bit targets.
add_compile_definitions(_FILE_OFFSET_BITS=64)

set(FLASHAPPS_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wno-unused-parameter)

if(FLASHAPPS_SANITIZE AND FLASHAPPS_SANITIZE_THREAD)
  message(FATAL_ERROR "FLASHAPPS_SANITIZE and FLASHAPPS_SANITIZE_THREAD exclude each other")
endif()
# AddressSanitizer + UndefinedBehaviorSanitizer: the asan preset, and the fuzz targets' build.
if(FLASHAPPS_SANITIZE OR FLASHAPPS_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(FLASHAPPS_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Fuzz.cmake)

# Test programs whose tests run threads are labelled "threaded"; the target threaded_tests builds
# just those (the tsan preset builds and runs only them).
add_custom_target(threaded_tests)

# Warnings for our own targets only (generated and third-party code keep their own).
function(flashapps_warnings target)
  target_compile_options(${target} PRIVATE ${FLASHAPPS_WARNINGS} -Werror)
endfunction()

# Test code is compiled without optimisation, whatever the build type: it is most of what the
# build compiles and little of what the tests run. Outside a Debug build its debug information is
# line tables only (a failing test's backtrace and a sanitizer's report still name file and line),
# which makes its objects and the test programs' links much cheaper. The code under test (the
# deliverables, the libraries they are made of and the stand-ins) keeps the build type's flags. The
# options come after the build type's own, so they are the ones in force.
set(FLASHAPPS_TEST_CODE_OPTIONS -O0 $<$<NOT:$<CONFIG:Debug>>:-g1>)
function(flashapps_test_code target)
  target_compile_options(${target} PRIVATE ${FLASHAPPS_TEST_CODE_OPTIONS})
endfunction()

# Test programs are linked with gold where the toolchain has it: it links them in less than half
# the time of the default linker (each store client test links the whole generated SOAP code).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold FLASHAPPS_TEST_LINKER_GOLD)

# A GoogleTest executable registered with CTest; it links the test kit (testkit/).
#   flashapps_test(NAME src... [RUNTIME] [THREADED] [LIBS lib...] [LABELS label...] [TABLES name...])
# RUNTIME: the test process hosts the stand-in Flash runtime in-process (it defines and exports
# IAEKernel::GetKernel and the allocation operators, as a host program does).
# THREADED: the tests run threads; they also run under ThreadSanitizer (label "threaded").
# TABLES: instantiations of parameterized tests (INSTANTIATE_TEST_SUITE_P(name, ...)), a named
# test per row of a table: each is one CTest entry NAME.name that runs all of its tests (a CTest
# entry is a process start), where every other test is an entry of its own.
function(flashapps_test name)
  cmake_parse_arguments(T "RUNTIME;THREADED" "" "LIBS;LABELS;TABLES" ${ARGN})
  if(T_THREADED)
    list(APPEND T_LABELS threaded)
  endif()
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  flashapps_warnings(${name})
  flashapps_test_code(${name})
  if(FLASHAPPS_TEST_LINKER_GOLD)
    target_link_options(${name} PRIVATE -fuse-ld=gold)
  endif()
  if(T_RUNTIME)
    target_link_libraries(${name} PRIVATE runtime_host)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} testkit GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # gtest_discover_tests splits list values of PROPERTIES, so several labels become one label
  # joined with "+" (ctest -L takes a regular expression: -L threaded still selects them).
  list(JOIN T_LABELS "+" labels)
  set(tables)
  foreach(table ${T_TABLES})
    add_test(NAME ${name}.${table} COMMAND ${name} --gtest_filter=${table}/*)
    set_tests_properties(${name}.${table} PROPERTIES LABELS "${labels}" TIMEOUT 300)
    list(APPEND tables "${table}/*")
  endforeach()
  set(filter)
  if(tables)
    list(JOIN tables ":" tables)
    set(filter TEST_FILTER "-${tables}")
  endif()
  # Each CTest entry is named after its program: ctest -R '^NAME\.' runs one program's tests.
  gtest_discover_tests(${name} ${filter} TEST_PREFIX ${name}. DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 300)
  if(T_THREADED)
    add_dependencies(threaded_tests ${name})
  endif()
endfunction()
