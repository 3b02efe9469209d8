# Compiler settings shared by every target of our own.

# Sanitizers apply to everything we compile and link, so they are global. Every program of ours,
# the fuzz targets too, carries the suppressions of tests/lsan.supp and tests/asan.supp (reports in
# dependencies, each named by its one function) built in: see rotavue_sanitizer_defaults below.
if(ROTAVUE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(ROTAVUE_SANITIZE=1)
endif()
if(ROTAVUE_SANITIZE OR ROTAVUE_FUZZ)
  file(READ "${PROJECT_SOURCE_DIR}/tests/lsan.supp" ROTAVUE_LSAN_SUPPRESSIONS)
  file(READ "${PROJECT_SOURCE_DIR}/tests/asan.supp" ROTAVUE_ASAN_SUPPRESSIONS)
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${PROJECT_SOURCE_DIR}/tests/lsan.supp" "${PROJECT_SOURCE_DIR}/tests/asan.supp")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp.in"
                 "${PROJECT_BINARY_DIR}/sanitizer_defaults.cpp" @ONLY)
  add_library(rotavue_sanitizer_defaults OBJECT "${PROJECT_BINARY_DIR}/sanitizer_defaults.cpp")
endif()

# rotavue_sanitizer_defaults(<directory>): in the sanitizer and fuzz builds, links the built-in
# suppressions into every program made in <directory> and below; called once every target exists.
function(rotavue_sanitizer_defaults directory)
  if(NOT ROTAVUE_SANITIZE AND NOT ROTAVUE_FUZZ)
    return()
  endif()
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${target} PRIVATE rotavue_sanitizer_defaults)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    rotavue_sanitizer_defaults("${subdirectory}")
  endforeach()
endfunction()

if(ROTAVUE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ROTAVUE_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # A picture of a camera's size (160 million pixels) is decoded whatever its coding; a few bytes
  # may declare one, and it takes some hundred megabytes, beyond the fuzzers' limit on a single
  # allocation (scripts/fuzz.sh). Here that size is a million pixels: any larger picture is decoded
  # only where the structure check measures it at no more than 1032 times its data, a few megabytes
  # for a fuzzer's input, so an allocation beyond the limit is a measure that falls short.
  add_compile_definitions(ROTAVUE_FUZZ_LARGEST_CAMERA_PIXELS=1000000)
  # Every fuzz target is a dependency of this one; scripts/fuzz.sh builds only it.
  add_custom_target(fuzz_targets)
endif()

# rotavue_warnings(<target>): warnings on for our own code; dependencies' headers come in as system headers.
function(rotavue_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ROTAVUE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# rotavue_gtest(<name> SOURCES ... LIBS ... [ENV var=value ...] [LABELS ...]):
# a GoogleTest executable whose cases ctest lists one by one; GUI tests run on the offscreen platform.
function(rotavue_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  rotavue_warnings(${name})
  # Line tables are all a failing test's backtrace needs; full debug info made test files a third
  # slower to compile, which CI on a small machine feels.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(env QT_QPA_PLATFORM=offscreen ${T_ENV})
  if(ROTAVUE_SANITIZE)
    list(APPEND env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
                    "UBSAN_OPTIONS=print_stacktrace=1")
  endif()
  # Listing the tests runs the program at build time, without the test environment: a test program
  # that makes its QApplication in main() needs the offscreen platform there too.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR env QT_QPA_PLATFORM=offscreen)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # Environment and labels are set from a ctest include file of its own: passed through
  # PROPERTIES, a list falls apart into separate arguments and only its first entry arrives.
  set(env_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(GENERATE OUTPUT "${env_script}" CONTENT
    "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==] LABELS [==[${T_LABELS}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_script}")
endfunction()
