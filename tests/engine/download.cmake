# The download task and the relay upload of experience data, against a loopback download host
# and the emulated relay.
orv_add_test(NAME engine_download_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DownloadTaskTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/RelayUploadTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/CheckFixture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/EventRecorder.cpp
  LIBS orv_engine orv_platform_emulator orv_testpeers orv_relay_emulator)
