orv_add_test(NAME ui_formatbytesize_tests LABEL ui
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FormatByteSizeTest.cpp
  LIBS orv_ui)
