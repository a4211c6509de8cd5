orv_add_test(NAME platform_namedmutex_tests LABEL platform
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/NamedMutexTest.cpp
  LIBS orv_platform)
