# qv_image: pixel storages, the FreeImage and Little CMS bridge, colour-managed loading,
# the display profile. Headers are included as <qv/xxx.h>.
qt5_add_resources(QV_IMAGE_RESOURCES "${PROJECT_SOURCE_DIR}/resources/image/qv_image.qrc")

add_library(qv_image STATIC
  qv/allocator_tuning.cpp
  qv/allocator_tuning.h
  qv/bmp_rle_rows.cpp
  qv/bmp_rle_rows.h
  qv/bmp_structure.cpp
  qv/bmp_structure.h
  qv/camera_raw.cpp
  qv/camera_raw.h
  qv/camera_raw_structure.cpp
  qv/camera_raw_structure.h
  qv/decode_cost.cpp
  qv/decode_cost.h
  qv/exception.h
  qv/exif_orientation.cpp
  qv/exr_structure.cpp
  qv/exr_structure.h
  qv/exif_orientation.h
  qv/file_descriptor.h
  qv/file_structure.cpp
  qv/file_structure.h
  qv/fit_into.cpp
  qv/fit_into.h
  qv/format_structure.cpp
  qv/format_structure.h
  qv/freeimage_convert.cpp
  qv/freeimage_convert.h
  qv/freeimage_file_extensions.cpp
  qv/freeimage_file_extensions.h
  qv/freeimage_handles.h
  qv/freeimage_parts_load.cpp
  qv/freeimage_parts_load.h
  qv/freeimage_setup.cpp
  qv/freeimage_setup.h
  qv/fresh_file.cpp
  qv/fresh_file.h
  qv/icc_profile.cpp
  qv/icc_profile.h
  qv/image_crossbreed.cpp
  qv/image_crossbreed.h
  qv/image_freeimage.cpp
  qv/image_freeimage.h
  qv/image_freeimage_load.cpp
  qv/image_file_sections.cpp
  qv/image_file_sections.h
  qv/image_format.cpp
  qv/image_format.h
  qv/mng_structure.cpp
  qv/mng_structure.h
  qv/netpbm_structure.cpp
  qv/netpbm_structure.h
  qv/image_load_reduced.cpp
  qv/jpeg2000_structure.cpp
  qv/jpeg2000_structure.h
  qv/jpeg_end_of_image.cpp
  qv/jpeg_end_of_image.h
  qv/image_load_reduced.h
  qv/qimage_encoding.cpp
  qv/qimage_encoding.h
  qv/stored_orientation.cpp
  qv/stored_orientation.h
  qv/stored_pixel_size.cpp
  qv/stored_pixel_size.h
  qv/tiff_grey_decoding.cpp
  qv/tiff_grey_decoding.h
  qv/tiff_in_memory.cpp
  qv/tiff_in_memory.h
  qv/tiff_memory_file.cpp
  qv/tiff_memory_file.h
  qv/tiff_samples.cpp
  qv/tiff_samples.h
  qv/unattended.cpp
  qv/unused_pictures.cpp
  qv/unused_pictures.h
  qv/unattended.h
  qv/webp_structure.cpp
  qv/webp_structure.h
  qv/image_simple.cpp
  qv/image_simple.h
  qv/image_to_qimage.cpp
  qv/image_unified.h
  qv/image_unified_load.cpp
  qv/lcms_handles.cpp
  qv/lcms_handles.h
  qv/log_line.cpp
  qv/log_line.h
  qv/metadata.h
  qv/monitor_profile_helper.cpp
  qv/monitor_profile_helper.h
  qv/inflated_by_exiftool.cpp
  qv/inflated_by_exiftool.h
  qv/png_compressed_texts.cpp
  qv/png_compressed_texts.h
  qv/own_decoding.h
  qv/png_grey_decoding.cpp
  qv/png_grey_decoding.h
  qv/png_in_memory.cpp
  qv/png_in_memory.h
  qv/png_memory_reader.cpp
  qv/png_memory_reader.h
  qv/pfm_structure.cpp
  qv/pfm_structure.h
  qv/psd_structure.cpp
  qv/psd_structure.h
  qv/pixel.h
  qv/radiance_structure.cpp
  qv/radiance_structure.h
  qv/read_lease.cpp
  qv/read_lease.h
  qv/regular_file.cpp
  qv/regular_file.h
  qv/whole_file_qt.cpp
  qv/whole_file_qt.h
  qv/whole_version.cpp
  qv/whole_version.h
  qv/xcb_handles.h
  ${QV_IMAGE_RESOURCES})
target_include_directories(qv_image PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(qv_image
  PUBLIC stk Qt5::Widgets FreeImage::FreeImage PkgConfig::LCMS2
  PRIVATE raw_loader PkgConfig::XCB Qt5::X11Extras PkgConfig::LIBPNG PkgConfig::LIBTIFF ZLIB::ZLIB)
rotavue_warnings(qv_image)

# Operation families add their sources to qv_image from fragments of their own.
foreach(fragment image_ops image_metadata)
  if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/${fragment}.cmake")
    include("${CMAKE_CURRENT_LIST_DIR}/${fragment}.cmake")
  endif()
endforeach()

if(ROTAVUE_TESTS)
  add_subdirectory(tests/image)
endif()
