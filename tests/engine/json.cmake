# The checked JSON access and the readers of outside JSON over it: hostile nesting.
orv_add_test(NAME engine_json_tests LABEL engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/JsonTest.cpp
  LIBS orv_engine)
