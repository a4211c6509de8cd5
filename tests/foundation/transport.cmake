# Tests of the transport sources: digests, SHA-1, zip reader, HTTP client, proxies, download.
orv_add_test(NAME foundation_digest_tests LABEL foundation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Sha1Test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/DigestTest.cpp
  LIBS orv_foundation)
orv_add_test(NAME foundation_zip_tests LABEL foundation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ZipTest.cpp
  LIBS orv_foundation)
orv_add_test(NAME foundation_http_tests LABEL foundation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HttpClientTest.cpp
  LIBS orv_foundation orv_testpeers)
orv_add_test(NAME foundation_proxy_tests LABEL foundation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ProxyTest.cpp
  LIBS orv_foundation orv_testpeers)
orv_add_test(NAME foundation_download_tests LABEL foundation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DownloadTest.cpp
  LIBS orv_foundation orv_testpeers)
orv_add_test(NAME foundation_http_connection_tests LABEL foundation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HttpConnectionTest.cpp
  LIBS orv_foundation orv_testpeers)
