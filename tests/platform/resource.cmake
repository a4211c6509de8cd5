orv_add_test(NAME platform_resource_tests LABEL platform
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ResourceTest.cpp
  LIBS orv_platform)
