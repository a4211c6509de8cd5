# Tasks against the emulated management center (needs the test CA and the HTTP client).
orv_add_test(NAME engine_center_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SyncTaskTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ExperiencePullTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/CenterFixture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/EventRecorder.cpp
  LIBS orv_engine orv_center_emulator orv_testpeers)
orv_add_test(NAME engine_center_program_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CenterEmulatorTest.cpp
  LIBS orv_center_emulator orv_testpeers orv_foundation)
target_compile_definitions(engine_center_program_tests PRIVATE ORV_CENTER_EMULATOR="$<TARGET_FILE:center_emulator>")
add_dependencies(engine_center_program_tests center_emulator)
