# Shared build settings: warnings, sanitizers and the test helper.

set(FLASHAPPS_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wno-unused-parameter)

if(FLASHAPPS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings for our own targets only (generated and third-party code keep their own).
function(flashapps_warnings target)
  target_compile_options(${target} PRIVATE ${FLASHAPPS_WARNINGS} -Werror)
endfunction()

# A GoogleTest executable registered with CTest.
#   flashapps_test(NAME src... [RUNTIME] [LIBS lib...] [LABELS label...])
# RUNTIME: the test process hosts the stand-in Flash runtime in-process (it defines and exports
# IAEKernel::GetKernel and the allocation operators, as a host program does).
function(flashapps_test name)
  cmake_parse_arguments(T "RUNTIME" "" "LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  flashapps_warnings(${name})
  if(T_RUNTIME)
    target_link_libraries(${name} PRIVATE runtime_host IAEKernel)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT 300)
endfunction()
