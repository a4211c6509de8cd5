orv_add_test(NAME foundation_util_tests LABEL foundation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StringUtilTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/PathUtilTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/PathCheckTest.cpp
  LIBS orv_foundation)
target_compile_definitions(foundation_util_tests PRIVATE ORV_TEST_VERSION="${PROJECT_VERSION}")
