# Tests of the transport sources: digests, SHA-1, zip reader, HTTP client, proxies, download.
orv_add_test(NAME foundation_digest_tests LABEL foundation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Sha1Test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/DigestTest.cpp
  LIBS orv_foundation)
orv_add_test(NAME foundation_zip_tests LABEL foundation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ZipTest.cpp
  LIBS orv_foundation)
