orv_add_test(NAME foundation_format_tests LABEL foundation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FormatTest.cpp
  LIBS orv_foundation)
