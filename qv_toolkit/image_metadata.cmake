# Metadata for qv_image: the ExifTool bridge, its tag tables (generated from the installed
# ExifTool at build time, so they always match the ExifTool that runs), loading and saving
# with metadata.
find_package(Perl REQUIRED)
if(NOT EXIFTOOL_PROGRAM)
  message(FATAL_ERROR "ExifTool was not found (Debian package libimage-exiftool-perl)")
endif()

set(exiftool_tags_generator "${CMAKE_CURRENT_LIST_DIR}/qv/image/exiftool_tags_generate.pl")
set(exiftool_tags_source "${CMAKE_CURRENT_BINARY_DIR}/exiftool_tags_generated.cpp")
add_custom_command(
  OUTPUT "${exiftool_tags_source}"
  COMMAND "${PERL_EXECUTABLE}" "${exiftool_tags_generator}" "${EXIFTOOL_PROGRAM}" "${exiftool_tags_source}"
  DEPENDS "${exiftool_tags_generator}" "${EXIFTOOL_PROGRAM}"
  COMMENT "Generating the ExifTool tag tables from ${EXIFTOOL_PROGRAM}"
  VERBATIM)

target_sources(qv_image PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/qv/image/child_process.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/qv/image/child_process.h"
  "${CMAKE_CURRENT_LIST_DIR}/qv/image/exiftool.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/qv/image/exiftool.h"
  "${CMAKE_CURRENT_LIST_DIR}/qv/image/exiftool_arguments.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/qv/image/exiftool_arguments.h"
  "${CMAKE_CURRENT_LIST_DIR}/qv/image/exiftool_tags.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/qv/image/exiftool_tags.h"
  "${CMAKE_CURRENT_LIST_DIR}/qv/image/exiftool_tags_generated.h"
  "${CMAKE_CURRENT_LIST_DIR}/qv/image/image_unified_save.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/qv/image/orientation_text.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/qv/image/orientation_text.h"
  "${exiftool_tags_source}")
set_source_files_properties("${CMAKE_CURRENT_LIST_DIR}/qv/image/exiftool.cpp" PROPERTIES
  COMPILE_DEFINITIONS "ROTAVUE_EXIFTOOL_SCRIPT=\"${EXIFTOOL_PROGRAM}\"")

if(ROTAVUE_TESTS)
  add_subdirectory("${CMAKE_CURRENT_LIST_DIR}/tests/image_metadata" "${CMAKE_CURRENT_BINARY_DIR}/tests/image_metadata")
endif()
