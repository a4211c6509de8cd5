orv_add_test(NAME foundation_config_tests LABEL foundation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ConfigStoreTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/PatchFilterTest.cpp
  LIBS orv_foundation)
orv_add_test(NAME foundation_config_first_use_tests LABEL foundation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ConfigStoreFirstUseTest.cpp
  LIBS orv_foundation)
