# qv_widgets: the toolkit's dark widget set, dark push button, message box, faders, toggles and
# fold box, with their skin images and fonts compiled in. Headers are included as
# <qv/widgets/xxx.h>.

# --- Resources: skin images painted at build time, fonts copied from fonts-freefont-ttf ---
set(QV_TOOLKIT_QRC_SOURCE "${PROJECT_SOURCE_DIR}/resources/toolkit/qv_toolkit.qrc")
set(QV_TOOLKIT_RESOURCE_DIR "${CMAKE_CURRENT_BINARY_DIR}/toolkit_resources")
set(QV_FREEFONT_DIR "/usr/share/fonts/truetype/freefont" CACHE PATH "Folder of GNU FreeFont's TrueType files")

add_executable(qv_skin_generator "${PROJECT_SOURCE_DIR}/resources/toolkit/skin_generator.cpp")
target_link_libraries(qv_skin_generator PRIVATE Qt5::Gui)
rotavue_warnings(qv_skin_generator)

# The resource list names every generated file: gui/... are painted, images/*.ttf are copied.
file(STRINGS "${QV_TOOLKIT_QRC_SOURCE}" qrc_lines REGEX "<file>.*</file>")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QV_TOOLKIT_QRC_SOURCE}")
set(skin_images "")
set(font_copies "")
foreach(line IN LISTS qrc_lines)
  string(REGEX REPLACE ".*<file>(.*)</file>.*" "\\1" entry "${line}")
  if(entry MATCHES "^gui/")
    list(APPEND skin_images "${QV_TOOLKIT_RESOURCE_DIR}/${entry}")
  elseif(entry MATCHES "^images/(.*\\.ttf)$")
    set(font "${QV_FREEFONT_DIR}/${CMAKE_MATCH_1}")
    if(NOT EXISTS "${font}")
      message(FATAL_ERROR "${font} is missing: install fonts-freefont-ttf (scripts/install-deps.sh)")
    endif()
    add_custom_command(OUTPUT "${QV_TOOLKIT_RESOURCE_DIR}/${entry}"
      COMMAND ${CMAKE_COMMAND} -E copy "${font}" "${QV_TOOLKIT_RESOURCE_DIR}/${entry}"
      DEPENDS "${font}"
      COMMENT "Copying ${CMAKE_MATCH_1} into the toolkit resources")
    list(APPEND font_copies "${QV_TOOLKIT_RESOURCE_DIR}/${entry}")
  endif()
endforeach()

# The generator is built with the sanitizers of its build; its exit-time leaks are Qt's, not the skins'.
add_custom_command(OUTPUT ${skin_images}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:qv_skin_generator> "${QV_TOOLKIT_RESOURCE_DIR}"
  DEPENDS qv_skin_generator
  COMMENT "Painting the toolkit's skin images")

configure_file("${QV_TOOLKIT_QRC_SOURCE}" "${QV_TOOLKIT_RESOURCE_DIR}/qv_toolkit.qrc" COPYONLY)
set(QV_TOOLKIT_RCC_OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/qrc_qv_toolkit.cpp")
add_custom_command(OUTPUT "${QV_TOOLKIT_RCC_OUTPUT}"
  COMMAND Qt5::rcc --name qv_toolkit --output "${QV_TOOLKIT_RCC_OUTPUT}" "${QV_TOOLKIT_RESOURCE_DIR}/qv_toolkit.qrc"
  DEPENDS "${QV_TOOLKIT_RESOURCE_DIR}/qv_toolkit.qrc" ${skin_images} ${font_copies}
  COMMENT "Compiling the toolkit resources")
set_source_files_properties("${QV_TOOLKIT_RCC_OUTPUT}" PROPERTIES SKIP_AUTOMOC ON GENERATED ON)

# --- The library; later widgets append to QV_WIDGETS_SOURCES ---
set(QV_WIDGETS_SOURCES
  qv/widgets/button.cpp
  qv/widgets/button.h
  qv/widgets/button_custom.cpp
  qv/widgets/button_custom.h
  qv/widgets/button_dark.cpp
  qv/widgets/screen_image.cpp
  qv/widgets/screen_image.h
  qv/widgets/button_dark.h
  qv/widgets/button_html.cpp
  qv/widgets/button_html.h
  qv/widgets/button_toggle.cpp
  qv/widgets/button_toggle.h
  qv/widgets/button_toggle_switch.cpp
  qv/widgets/button_toggle_switch.h
  qv/widgets/checkbox.cpp
  qv/widgets/checkbox.h
  qv/widgets/clickable_label.cpp
  qv/widgets/clickable_label.h
  qv/widgets/combobox.cpp
  qv/widgets/combobox.h
  qv/widgets/dark_field_style.h
  qv/widgets/dark_scrollbars.cpp
  qv/widgets/dark_scrollbars.h
  qv/widgets/fader.cpp
  qv/widgets/fader.h
  qv/widgets/fader_normal_vertical.cpp
  qv/widgets/fader_normal_vertical.h
  qv/widgets/fader_normal_vertical_texts.cpp
  qv/widgets/fader_normal_vertical_texts.h
  qv/widgets/highlight_frame.h
  qv/widgets/label.cpp
  qv/widgets/label.h
  qv/widgets/lineedit.cpp
  qv/widgets/lineedit.h
  qv/widgets/merge_stylesheet.cpp
  qv/widgets/merge_stylesheet.h
  qv/widgets/message_box.cpp
  qv/widgets/message_box.h
  qv/widgets/radio.cpp
  qv/widgets/radio.h
  qv/widgets/textedit.cpp
  qv/widgets/textedit.h
  qv/widgets/toolkit_resources.cpp
  qv/widgets/toolkit_resources.h
  qv/widgets/tooltip_style.h
  qv/widgets/widget_fold_compat.cpp
  qv/widgets/widget_fold_compat.h)

# The image views, the view widget, the scrollable strip with its thumbnail tile and the
# navigation view.
list(APPEND QV_WIDGETS_SOURCES
  qv/widgets/graphics_view.cpp
  qv/widgets/graphics_view.h
  qv/widgets/graphics_view_navigation.cpp
  qv/widgets/graphics_view_navigation.h
  qv/widgets/key_state.cpp
  qv/widgets/key_state.h
  qv/widgets/reduced_image.cpp
  qv/widgets/reduced_image.h
  qv/widgets/scene_image.cpp
  qv/widgets/scene_image.h
  qv/widgets/view_background.cpp
  qv/widgets/view_background.h
  qv/widgets/view_widget.cpp
  qv/widgets/view_widget.h
  qv/widgets/widget_box_scrollable.cpp
  qv/widgets/widget_box_scrollable.h
  qv/widgets/widget_thumbnail.cpp
  qv/widgets/widget_thumbnail.h)

add_library(qv_widgets STATIC ${QV_WIDGETS_SOURCES} "${QV_TOOLKIT_RCC_OUTPUT}")
target_include_directories(qv_widgets PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(qv_widgets PUBLIC qv_image stk stk_qt lfgui Qt5::Widgets)
rotavue_warnings(qv_widgets)
# The live Space-key state of the image views is read from the X server Qt talks to.
target_link_libraries(qv_widgets PRIVATE PkgConfig::XCB Qt5::X11Extras)

if(ROTAVUE_TESTS)
  add_subdirectory(tests/widgets)
  add_subdirectory(tests/views)
endif()
