# The S3 client against the real object store (Swift's S3 layer), read back with s3cmd.
orv_add_test(NAME objectstore_client_tests LABEL objectstore
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/S3ClientStoreTest.cpp
  LIBS orv_objectstore orv_s3store)
# The S3 client against the fault stub (stalls, error answers, refused parts and keys).
orv_add_test(NAME objectstore_fault_tests LABEL objectstore
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/S3ClientFaultTest.cpp
  LIBS orv_objectstore orv_s3fault orv_testpeers)
