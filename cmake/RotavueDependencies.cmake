# The libraries Rotavue is built on, all from Debian's packages (scripts/install-deps.sh).
set(CMAKE_AUTOMOC ON)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Test LinguistTools X11Extras)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
find_package(ZLIB REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
find_package(Threads REQUIRED)

if(ROTAVUE_SANITIZE OR ROTAVUE_FUZZ)
  # The sanitizer and fuzzing builds link a FreeImage built with the sanitizers from Debian's source
  # of the installed version (scripts/build-freeimage-sanitized.sh builds it once and caches it),
  # so that what its readers do wrong is reported too. The fuzzing build's also carries libFuzzer's
  # coverage, so the fuzzer finds its way into those readers. The build RPATH names its folder: the
  # programs load it, not Debian's (a test checks it).
  set(freeimage_flags)
  if(ROTAVUE_FUZZ)
    set(freeimage_flags -fsanitize=fuzzer-no-link)
  endif()
  execute_process(
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/build-freeimage-sanitized.sh" "${CMAKE_C_COMPILER}" "${CMAKE_CXX_COMPILER}"
            ${freeimage_flags}
    OUTPUT_VARIABLE freeimage_dir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE freeimage_built)
  if(NOT freeimage_built EQUAL 0 OR NOT EXISTS "${freeimage_dir}/lib/libfreeimage.so.3")
    message(FATAL_ERROR "the sanitized FreeImage was not built (scripts/build-freeimage-sanitized.sh)")
  endif()
  # A change of the recipe configures again, and so builds the library it now makes.
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${PROJECT_SOURCE_DIR}/scripts/build-freeimage-sanitized.sh")
  set(ROTAVUE_SANITIZED_FREEIMAGE "${freeimage_dir}/lib/libfreeimage.so.3")
  add_library(FreeImage::FreeImage SHARED IMPORTED)
  set_target_properties(FreeImage::FreeImage PROPERTIES
    IMPORTED_LOCATION "${ROTAVUE_SANITIZED_FREEIMAGE}"
    IMPORTED_SONAME libfreeimage.so.3
    INTERFACE_INCLUDE_DIRECTORIES "${freeimage_dir}/include")
else()
  find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
  find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)
  add_library(FreeImage::FreeImage UNKNOWN IMPORTED)
  set_target_properties(FreeImage::FreeImage PROPERTIES
    IMPORTED_LOCATION "${FREEIMAGE_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${FREEIMAGE_INCLUDE_DIR}")
endif()

if(ROTAVUE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

find_program(EXIFTOOL_PROGRAM exiftool)
find_program(NODE_PROGRAM node)
