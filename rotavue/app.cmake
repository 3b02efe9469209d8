# rotavue_app: the main window and its dialogs, a static library so tests link it; the program
# `rotavue` is main() on top of it. Included from rotavue/CMakeLists.txt after the modules.

# Which feature configuration the program loads: default (settings dialog, full panel), admin
# (every feature) or images_only (images and JSON only, no settings button).
set(ROTAVUE_APP_CONFIG "default" CACHE STRING "Feature configuration of the program: default, admin or images_only")
set_property(CACHE ROTAVUE_APP_CONFIG PROPERTY STRINGS default admin images_only)

file(GLOB APP_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/app/*.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/src/app/*.h")
list(REMOVE_ITEM APP_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/src/app/config_choice.cpp")
qt5_add_resources(APP_CONFIG_RCC "${CMAKE_CURRENT_SOURCE_DIR}/src/app/config/app_config.qrc")
add_library(rotavue_app STATIC ${APP_SOURCES} ${APP_CONFIG_RCC})
target_include_directories(rotavue_app PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src")
target_link_libraries(rotavue_app PUBLIC
  rotavue_intake rotavue_grid rotavue_thumbnails rotavue_log rotavue_tasks rotavue_sizes rotavue_frames rotavue_options rotavue_export rotavue_remote rotavue_model rotavue_app_resources
  qv_services qv_widgets qv_image lfgui stk Qt5::Widgets)
rotavue_warnings(rotavue_app)
# The hotspot rules and the preset bundles.
target_link_libraries(rotavue_app PUBLIC rotavue_hotspots rotavue_bundle)

# One tiny object library per configuration: the number application_config_number() returns.
# "missing" names no resource, for the test of a configuration that cannot be read.
foreach(variant IN ITEMS default:0 admin:1 images_only:2 missing:99)
  string(REPLACE ":" ";" pair "${variant}")
  list(GET pair 0 name)
  list(GET pair 1 number)
  add_library(rotavue_app_config_${name} OBJECT "${CMAKE_CURRENT_SOURCE_DIR}/src/app/config_choice.cpp")
  target_compile_definitions(rotavue_app_config_${name} PRIVATE ROTAVUE_APP_CONFIG_NUMBER=${number})
  target_include_directories(rotavue_app_config_${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_link_libraries(rotavue_app_config_${name} PRIVATE Qt5::Core)
  rotavue_warnings(rotavue_app_config_${name})
endforeach()
if(NOT TARGET rotavue_app_config_${ROTAVUE_APP_CONFIG})
  message(FATAL_ERROR "ROTAVUE_APP_CONFIG must be default, admin or images_only, not \"${ROTAVUE_APP_CONFIG}\"")
endif()

add_executable(rotavue "${CMAKE_CURRENT_SOURCE_DIR}/src/main.cpp")
target_link_libraries(rotavue PRIVATE rotavue_app rotavue_app_config_${ROTAVUE_APP_CONFIG})
rotavue_warnings(rotavue)

if(ROTAVUE_TESTS)
  add_subdirectory(tests/app)
endif()
