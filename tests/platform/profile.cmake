orv_add_test(NAME platform_profile_tests LABEL platform
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ProfileTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/AtomicFileTest.cpp
  LIBS orv_platform)
