# The update task's patch item against the test object store and the emulated center.
orv_add_test(NAME engine_update_store_tests LABEL engine TIMEOUT 600
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UpdateStoreTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/UploaderFixture.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/CenterFixture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/EventRecorder.cpp
  LIBS orv_engine orv_center_emulator orv_s3store)
