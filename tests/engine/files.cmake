orv_add_test(NAME engine_experience_files_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ExperienceFilesTest.cpp
  LIBS orv_engine)
