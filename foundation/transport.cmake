# Link dependencies of the transport sources: libcurl (HTTP), OpenSSL (digests, TLS store),
# minizip and zlib (zip reader).
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORV_MINIZIP REQUIRED IMPORTED_TARGET minizip)
target_link_libraries(orv_foundation PUBLIC CURL::libcurl OpenSSL::SSL OpenSSL::Crypto
  PkgConfig::ORV_MINIZIP ZLIB::ZLIB)
