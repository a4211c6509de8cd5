# The update task, the object-store keys and the uploader (against the emulated center; the
# uploads against the test object store).
orv_add_test(NAME engine_update_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UpdateTaskTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ObjectStoreKeysTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/CenterFixture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/EventRecorder.cpp
  LIBS orv_engine orv_center_emulator orv_testpeers)
orv_add_test(NAME engine_uploader_store_tests LABEL engine TIMEOUT 600
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UploaderStoreTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/UploaderFixture.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/CenterFixture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/EventRecorder.cpp
  LIBS orv_engine orv_center_emulator orv_s3store orv_s3fault orv_testpeers)
orv_add_test(NAME engine_uploader_fault_tests LABEL engine TIMEOUT 600
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UploaderFaultTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/CenterFixture.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/EventRecorder.cpp
  LIBS orv_engine orv_center_emulator orv_s3fault orv_testpeers)
