orv_add_test(NAME engine_frame_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TaskFrameTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/EventRecorder.cpp
  LIBS orv_engine)
