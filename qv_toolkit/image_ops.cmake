# The pixel operations of qv_image: threaded region processing, orientation, tone, fill and
# translation, scaling, box blur with the processor-feature probe, colour conversions, drawing.
target_sources(qv_image PRIVATE
  qv/image/cpu_features.cpp
  qv/image/cpu_features.h
  qv/image/image_blur.cpp
  qv/image/image_blur.h
  qv/image/image_blur_avx2.cpp
  qv/image/image_blur_body.h
  qv/image/image_blur_sse2.cpp
  qv/image/image_colour.cpp
  qv/image/image_colour.h
  qv/image/image_draw.cpp
  qv/image/image_fill.cpp
  qv/image/image_gamma.cpp
  qv/image/image_orientation.cpp
  qv/image/image_scale_bilinear.cpp
  qv/image/image_scale_common.h
  qv/image/image_scale_fast.cpp
  qv/image/image_threaded_process.cpp
  qv/image/image_threaded_process.h
  qv/image/pixel_view.h
  qv/image/sigill_guard.cpp
  qv/image/sigill_guard.h
  qv/image/simd_probe.cpp)

# The scalers' results must not depend on the compiler fusing a multiply into an add.
set_source_files_properties(qv/image/image_scale_bilinear.cpp PROPERTIES COMPILE_OPTIONS -ffp-contract=off)

if(ROTAVUE_TESTS)
  add_subdirectory(tests/image_ops)
endif()

add_subdirectory(bench)

# Prints the processor's features and the vector instruction sets the image code may use.
add_executable(qv_cpu_report tools/cpu_report.cpp)
rotavue_warnings(qv_cpu_report)
target_link_libraries(qv_cpu_report PRIVATE qv_image)
