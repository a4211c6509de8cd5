# Signature V4 known-answer tests (no network).
orv_add_test(NAME objectstore_sigv4_tests LABEL objectstore
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SigV4Test.cpp
  LIBS orv_objectstore)
