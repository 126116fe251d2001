# Fuzz targets: libFuzzer programs with AddressSanitizer and UndefinedBehaviorSanitizer (clang only;
# preset fuzz). Everything is compiled with the fuzzer's coverage instrumentation; only the fuzz
# targets link the fuzzer's driver (it brings its own main). The target fuzz_targets builds them all.

if(NOT FLASHAPPS_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "FLASHAPPS_FUZZ needs clang for C and C++ (libFuzzer)")
endif()
if(FLASHAPPS_SANITIZE OR FLASHAPPS_SANITIZE_THREAD)
  message(FATAL_ERROR "FLASHAPPS_FUZZ brings its own sanitizers: leave FLASHAPPS_SANITIZE* off")
endif()

# AddressSanitizer and UndefinedBehaviorSanitizer come from Project.cmake.
add_compile_options(-fsanitize=fuzzer-no-link)

add_custom_target(fuzz_targets)

# Where the fuzz programs and their descriptions go: scripts/run-fuzz reads them from there. The
# descriptions are written afresh at each configure, so a removed target leaves none behind.
set(FLASHAPPS_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzzers)
file(GLOB old_descriptions ${FLASHAPPS_FUZZ_DIR}/*.fuzz)
if(old_descriptions)
  file(REMOVE ${old_descriptions})
endif()

# A fuzz target: a libFuzzer program with its seed corpus and dictionary.
#   flashapps_fuzz_target(NAME src... CORPUS dir DICT file RUNS n [RUNTIME] [LIBS lib...])
# CORPUS: folder of seed inputs (read only; new inputs go to a work folder).
# DICT: libFuzzer dictionary of the input's tokens.
# RUNS: how many inputs the short run of scripts/run-fuzz tries (a few seconds' worth).
# RUNTIME: the program hosts the stand-in Flash runtime in-process (as flashapps_test's RUNTIME).
# Writes fuzzers/NAME (the program) and fuzzers/NAME.fuzz (corpus, dictionary and runs, one
# "key=value" line each).
function(flashapps_fuzz_target name)
  cmake_parse_arguments(F "RUNTIME" "CORPUS;DICT;RUNS" "LIBS" ${ARGN})
  foreach(required CORPUS DICT RUNS)
    if(NOT F_${required})
      message(FATAL_ERROR "fuzz target ${name}: ${required} is required")
    endif()
  endforeach()
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE)
  get_filename_component(dict ${F_DICT} ABSOLUTE)
  if(NOT IS_DIRECTORY ${corpus} OR NOT EXISTS ${dict})
    message(FATAL_ERROR "fuzz target ${name}: no corpus folder ${corpus} or no dictionary ${dict}")
  endif()

  add_executable(${name} ${F_UNPARSED_ARGUMENTS})
  flashapps_warnings(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(F_RUNTIME)
    target_link_libraries(${name} PRIVATE runtime_host)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  endif()
  target_link_libraries(${name} PRIVATE fuzz_support ${F_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FLASHAPPS_FUZZ_DIR})
  file(WRITE ${FLASHAPPS_FUZZ_DIR}/${name}.fuzz "corpus=${corpus}\ndict=${dict}\nruns=${F_RUNS}\n")
  add_dependencies(fuzz_targets ${name})
endfunction()
