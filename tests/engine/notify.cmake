# Return of consumption marks and center notifications against the emulated center.
orv_add_test(NAME engine_notify_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MarkReturnTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/CenterNotifyTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/CenterFixture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/EventRecorder.cpp
  LIBS orv_engine orv_center_emulator orv_testpeers)
