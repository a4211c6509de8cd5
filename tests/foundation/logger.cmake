orv_add_test(NAME foundation_logger_tests LABEL foundation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LoggerTest.cpp
  LIBS orv_foundation)
