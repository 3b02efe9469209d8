# qv_services: the toolkit's services: remote-control channel, language and help, message
# handler, proxy style, App Nap layer, about and library dialogs, build version table and the
# application information box, with the about images and the German catalogue compiled in.
# Headers are included as <qv/services/xxx.h>, the settings store's as <qv/services/settings/xxx.h>.

# --- Resources: about images painted at build time, the catalogue made by lrelease ---
set(QV_SERVICES_RESOURCE_SOURCE "${PROJECT_SOURCE_DIR}/resources/services")
set(QV_SERVICES_RESOURCE_DIR "${CMAKE_CURRENT_BINARY_DIR}/services_resources")
if(NOT DEFINED QV_FREEFONT_DIR)
  set(QV_FREEFONT_DIR "/usr/share/fonts/truetype/freefont")
endif()

add_executable(qv_about_image_generator "${QV_SERVICES_RESOURCE_SOURCE}/about_image_generator.cpp")
target_link_libraries(qv_about_image_generator PRIVATE Qt5::Gui)
rotavue_warnings(qv_about_image_generator)

set(about_images "${QV_SERVICES_RESOURCE_DIR}/images/Head.png" "${QV_SERVICES_RESOURCE_DIR}/images/logo.png")
add_custom_command(OUTPUT ${about_images}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:qv_about_image_generator> "${QV_SERVICES_RESOURCE_DIR}" "${QV_FREEFONT_DIR}/FreeSansBold.ttf"
  DEPENDS qv_about_image_generator
  COMMENT "Painting the about box's images")

set(catalogue_source "${QV_SERVICES_RESOURCE_SOURCE}/toolkit_de.ts")
set_source_files_properties("${catalogue_source}" PROPERTIES OUTPUT_LOCATION "${QV_SERVICES_RESOURCE_DIR}/translations")
qt5_add_translation(QV_SERVICES_CATALOGUES "${catalogue_source}")

configure_file("${QV_SERVICES_RESOURCE_SOURCE}/qv_services.qrc" "${QV_SERVICES_RESOURCE_DIR}/qv_services.qrc" COPYONLY)
set(QV_SERVICES_RCC_OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/qrc_qv_services.cpp")
add_custom_command(OUTPUT "${QV_SERVICES_RCC_OUTPUT}"
  COMMAND Qt5::rcc --name qv_services --output "${QV_SERVICES_RCC_OUTPUT}" "${QV_SERVICES_RESOURCE_DIR}/qv_services.qrc"
  DEPENDS "${QV_SERVICES_RESOURCE_DIR}/qv_services.qrc" ${about_images} ${QV_SERVICES_CATALOGUES}
  COMMENT "Compiling the services' resources")
set_source_files_properties("${QV_SERVICES_RCC_OUTPUT}" PROPERTIES SKIP_AUTOMOC ON GENERATED ON)

# --- Build ids, read from git at every build; the header changes only when an id does ---
set(QV_GIT_VERSION_DIR "${CMAKE_CURRENT_BINARY_DIR}/services_generated")
set(QV_GIT_VERSION_HEADER "${QV_GIT_VERSION_DIR}/git_version_ids.h")
add_custom_target(qv_git_version_ids
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${QV_GIT_VERSION_HEADER}
          -P "${CMAKE_CURRENT_LIST_DIR}/git_version.cmake"
  BYPRODUCTS "${QV_GIT_VERSION_HEADER}"
  COMMENT "Reading the build ids from git"
  VERBATIM)

# The remote-control channel needs only Qt's core and network modules: a library of its own, so
# the fuzz target of the records a peer sends builds without the widgets.
add_library(qv_ipc STATIC
  qv/services/ipc.cpp
  qv/services/ipc.h
  qv/services/ipc_client.cpp
  qv/services/ipc_client.h
  qv/services/ipc_endpoint_lock.cpp
  qv/services/ipc_endpoint_lock.h
  qv/services/ipc_peer.cpp
  qv/services/ipc_peer.h
  qv/services/ipc_server.cpp
  qv/services/ipc_server.h
  qv/services/ipc_wire.cpp
  qv/services/ipc_wire.h
  qv/services/lock_file.cpp
  qv/services/lock_file.h)
target_include_directories(qv_ipc PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(qv_ipc PUBLIC Qt5::Core Qt5::Network)
rotavue_warnings(qv_ipc)

add_library(qv_services STATIC
  qv/services/about_box.cpp
  qv/services/about_box.h
  qv/services/app_info_box.cpp
  qv/services/app_info_box.h
  qv/services/app_nap.cpp
  qv/services/app_nap.h
  qv/services/git_version.cpp
  qv/services/git_version.h
  qv/services/help.cpp
  qv/services/help.h
  qv/services/language.cpp
  qv/services/language.h
  qv/services/library_info_dialog.cpp
  qv/services/library_info_dialog.h
  qv/services/message_handler.cpp
  qv/services/message_handler.h
  qv/services/proxy_style.cpp
  qv/services/proxy_style.h
  qv/services/services_resources.cpp
  qv/services/services_resources.h
  qv/services/settings/claim_guard.cpp
  qv/services/settings/claim_guard.h
  qv/services/settings/claim_token.cpp
  qv/services/settings/claim_token.h
  qv/services/settings/counted_wait.cpp
  qv/services/settings/counted_wait.h
  qv/services/settings/exclusive_claim.cpp
  qv/services/settings/exclusive_claim.h
  qv/services/settings/qt_settings_lock.cpp
  qv/services/settings/qt_settings_lock.h
  qv/services/settings/settings_files.cpp
  qv/services/settings/settings_files.h
  qv/services/settings/settings_leftovers.cpp
  qv/services/settings/settings_leftovers.h
  qv/services/settings/settings_store.cpp
  qv/services/settings/settings_store.h
  qv/services/settings/settings_writer.cpp
  qv/services/settings/settings_writer.h
  qv/services/settings/take_away.cpp
  qv/services/settings/take_away.h
  qv/services/settings/unparsable_settings.cpp
  qv/services/settings/unparsable_settings.h
  qv/services/settings/waiting_line.cpp
  qv/services/settings/waiting_line.h
  qv/services/settings/written_whole.cpp
  qv/services/settings/written_whole.h
  "${QV_SERVICES_RCC_OUTPUT}")
add_dependencies(qv_services qv_git_version_ids)
target_include_directories(qv_services
  PUBLIC "${CMAKE_CURRENT_LIST_DIR}"
  PRIVATE "${QV_GIT_VERSION_DIR}")
target_link_libraries(qv_services PUBLIC qv_widgets qv_ipc Qt5::Network)
rotavue_warnings(qv_services)

if(ROTAVUE_TESTS)
  add_subdirectory(tests/services)
endif()
if(ROTAVUE_FUZZ)
  add_subdirectory(fuzz)
endif()
