orv_add_test(NAME platform_text_tests LABEL platform
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TextTest.cpp
  LIBS orv_platform)
