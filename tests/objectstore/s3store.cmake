# The test object store itself (start, read-back through s3cmd, stop by process id).
orv_add_test(NAME objectstore_s3store_tests LABEL objectstore
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/S3StoreTest.cpp
  LIBS orv_s3store)
