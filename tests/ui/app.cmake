# The real program as a process: single instance, "/selfupd", log threshold.
if(TARGET OrvOfflineUpd)
  orv_add_test(NAME ui_app_tests LABEL ui
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ProgramRunner.cpp ${CMAKE_CURRENT_SOURCE_DIR}/AppTest.cpp
    LIBS orv_platform
    TIMEOUT 300)
  target_compile_definitions(ui_app_tests PRIVATE ORV_PROGRAM_PATH="$<TARGET_FILE:OrvOfflineUpd>")
  add_dependencies(ui_app_tests OrvOfflineUpd)
endif()
