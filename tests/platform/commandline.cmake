orv_add_test(NAME platform_commandline_tests LABEL platform
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CommandLineTest.cpp
  LIBS orv_platform)
