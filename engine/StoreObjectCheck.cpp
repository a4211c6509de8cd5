// The "already stored" test and the failure lines shared by the whole-file and multipart attempts.
#include "engine/StoreObjectCheck.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "foundation/Logger.h"
#include "foundation/StringUtil.h"

namespace {

// The MD5 inside a single-part ETag ("\"<32 hex>\""), lowercase; "" for any other ETag (a
// multipart ETag ends in "-<parts>" and is no MD5 of the bytes).
std::string SinglePartMd5(const std::string& etag) {
  if (etag.size() != 34 || etag.front() != '"' || etag.back() != '"') return std::string();
  const std::string hex = etag.substr(1, 32);
  if (!std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) return std::string();
  return LowerAscii(hex);
}

}  // namespace

s3::Metadata Md5Metadata(const std::string& md5) {
  if (md5.empty()) return {};
  return {{kMd5MetaName, LowerAscii(md5)}};
}

bool StoredObjectMatches(const s3::S3Client& client, const std::string& bucket, const std::string& key,
                         const std::string& localPath, const std::string& md5) {
  s3::ObjectHead head;
  s3::S3Error error;
  if (!client.HeadObject(bucket, key, &head, &error)) return false;
  std::error_code ec;
  const auto local = std::filesystem::file_size(std::filesystem::path(localPath), ec);
  const bool sameSize = !ec && head.contentLength >= 0 && static_cast<uintmax_t>(head.contentLength) == local;
  const std::string want = LowerAscii(md5);
  const bool metaMatches = !want.empty() && LowerAscii(head.Meta(kMd5MetaName)) == want;
  const bool etagMatches = !want.empty() && SinglePartMd5(head.etag) == want;
  if (sameSize && (metaMatches || etagMatches)) {
    Logger::WriteA(LogLevel::Trace, "s3 already exists file [%s], skip", localPath);
    return true;
  }
  // The store's values are not logged: only what they showed.
  if (sameSize) {
    Logger::WriteA(LogLevel::Warning,
                   "s3 object [%s] has the size of file [%s] but its MD5 metadata (%s) and ETag are not the file's "
                   "MD5: sending it again",
                   key, localPath, head.Meta(kMd5MetaName).empty() ? "absent" : "another value");
  } else {
    Logger::WriteA(LogLevel::Trace, "s3 object [%s] has %lld bytes, file [%s] has %lld: sending it again", key,
                   static_cast<long long>(head.contentLength), localPath, ec ? -1LL : static_cast<long long>(local));
  }
  return false;
}

std::string StoreErrorText(const s3::S3Error& error) {
  if (error.code.empty()) return error.message;
  return error.message.empty() ? error.code : error.code + ": " + error.message;
}

void LogStoreFailure(const std::string& localPath, const std::string& storeAddr, const s3::S3Error& error) {
  Logger::WriteA(LogLevel::Error, "upload file[%s] to s3 failed,s3 url[%s]", localPath, storeAddr);
  Logger::WriteA(LogLevel::Error, "aws s3 error message:[%s],http code:[%d],error type:[%d]", StoreErrorText(error),
                 static_cast<int>(error.httpStatus), static_cast<int>(error.kind));
}
