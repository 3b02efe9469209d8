# rotavue_app_resources: the application's images and help pages, compiled in. The images are
# painted at build time by rotavue_image_generator (resources/app/generator); the help pages are
# copied from resources/app/help. The resource list resources/app/rotavue_app.qrc names them all.

set(APP_RESOURCE_SOURCE "${PROJECT_SOURCE_DIR}/resources/app")
set(APP_RESOURCE_DIR "${CMAKE_CURRENT_BINARY_DIR}/app_resources")
if(NOT DEFINED QV_FREEFONT_DIR)
  set(QV_FREEFONT_DIR "/usr/share/fonts/truetype/freefont")
endif()

file(GLOB app_generator_sources CONFIGURE_DEPENDS "${APP_RESOURCE_SOURCE}/generator/*.cpp"
     "${APP_RESOURCE_SOURCE}/generator/*.h")
add_executable(rotavue_image_generator ${app_generator_sources})
target_link_libraries(rotavue_image_generator PRIVATE Qt5::Gui)
rotavue_warnings(rotavue_image_generator)

# Every .png of the list is painted, every help page copied.
file(STRINGS "${APP_RESOURCE_SOURCE}/rotavue_app.qrc" app_qrc_lines REGEX "<file>.*</file>")
set(app_painted "")
set(app_copied "")
foreach(line IN LISTS app_qrc_lines)
  string(REGEX REPLACE ".*<file>(.*)</file>.*" "\\1" entry "${line}")
  if(entry MATCHES "\\.png$")
    list(APPEND app_painted "${APP_RESOURCE_DIR}/${entry}")
  else()
    configure_file("${APP_RESOURCE_SOURCE}/${entry}" "${APP_RESOURCE_DIR}/${entry}" COPYONLY)
    list(APPEND app_copied "${APP_RESOURCE_DIR}/${entry}")
  endif()
endforeach()

# The generator is built with the sanitizers of its build; its exit-time leaks are Qt's.
set(app_fonts "${QV_FREEFONT_DIR}/FreeSans.ttf" "${QV_FREEFONT_DIR}/FreeSansBold.ttf")
add_custom_command(OUTPUT ${app_painted}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:rotavue_image_generator> "${APP_RESOURCE_DIR}" ${app_fonts}
  DEPENDS rotavue_image_generator ${app_fonts}
  COMMENT "Painting the application's images"
  VERBATIM)

configure_file("${APP_RESOURCE_SOURCE}/rotavue_app.qrc" "${APP_RESOURCE_DIR}/rotavue_app.qrc" COPYONLY)
set(APP_RCC_OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/qrc_rotavue_app.cpp")
add_custom_command(OUTPUT "${APP_RCC_OUTPUT}"
  COMMAND Qt5::rcc --name rotavue_app --output "${APP_RCC_OUTPUT}" "${APP_RESOURCE_DIR}/rotavue_app.qrc"
  DEPENDS "${APP_RESOURCE_DIR}/rotavue_app.qrc" ${app_painted} ${app_copied}
  COMMENT "Compiling the application's resources"
  VERBATIM)
set_source_files_properties("${APP_RCC_OUTPUT}" PROPERTIES SKIP_AUTOMOC ON GENERATED ON)

add_library(rotavue_app_resources STATIC
  src/resources/app_resources.cpp
  src/resources/app_resources.h
  "${APP_RCC_OUTPUT}")
target_include_directories(rotavue_app_resources PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src")
target_link_libraries(rotavue_app_resources PUBLIC Qt5::Core)
rotavue_warnings(rotavue_app_resources)

if(ROTAVUE_TESTS)
  add_subdirectory(tests/resources)
endif()
