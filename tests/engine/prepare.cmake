# The prepare-update task against data folders built in the tests.
orv_add_test(NAME engine_prepare_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PrepareTaskTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/EventRecorder.cpp
  LIBS orv_engine)
