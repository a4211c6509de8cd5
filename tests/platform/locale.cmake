orv_add_test(NAME platform_locale_commandline_tests LABEL platform
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LocaleCommandLineTest.cpp
  LIBS orv_platform)
