# The pixel operations of qv_image: threaded region processing, orientation, tone, fill and
# translation, scaling, box blur with the processor-feature probe, colour conversions, drawing.
target_sources(qv_image PRIVATE
  qv/image_gamma.cpp
  qv/image_orientation.cpp
  qv/image_threaded_process.cpp
  qv/image_threaded_process.h
  qv/pixel_view.h)

if(ROTAVUE_TESTS)
  add_subdirectory(tests/image_ops)
endif()
