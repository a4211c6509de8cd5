# The packet export, its signer, the packet list reader and the check-update task, against the
# emulated upgrade platform and a loopback download host.
orv_add_test(NAME engine_signer_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SignerTest.cpp
  LIBS orv_engine orv_platform_emulator)
orv_add_test(NAME engine_packet_list_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PacketListTest.cpp
  LIBS orv_engine orv_testpeers)
orv_add_test(NAME engine_check_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CheckExportTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/CheckTaskTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/CheckFixture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/EventRecorder.cpp
  LIBS orv_engine orv_platform_emulator orv_testpeers)
orv_add_test(NAME engine_patch_list_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PatchListTest.cpp
  LIBS orv_engine)
orv_add_test(NAME engine_platform_program_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CheckPlatformProgramTest.cpp
  LIBS orv_engine orv_testpeers)
target_compile_definitions(engine_platform_program_tests PRIVATE ORV_PLATFORM_EMULATOR="$<TARGET_FILE:platform_emulator>")
add_dependencies(engine_platform_program_tests platform_emulator)
