// The "already stored" test and the failure lines shared by the whole-file and multipart attempts.
#include "engine/StoreObjectCheck.h"

#include <filesystem>
#include <system_error>

#include "foundation/Logger.h"

bool StoredObjectMatches(const s3::S3Client& client, const std::string& bucket, const std::string& key,
                         const std::string& localPath) {
  int64_t stored = -1;
  s3::S3Error error;
  if (!client.HeadObject(bucket, key, &stored, &error)) return false;
  std::error_code ec;
  const auto local = std::filesystem::file_size(std::filesystem::path(localPath), ec);
  if (!ec && stored >= 0 && static_cast<uintmax_t>(stored) == local) {
    Logger::WriteA(LogLevel::Trace, "s3 already exists file [%s], skip", localPath);
    return true;
  }
  Logger::WriteA(LogLevel::Trace, "s3 object [%s] has %lld bytes, file [%s] has %lld: sending it again", key,
                 static_cast<long long>(stored), localPath, ec ? -1LL : static_cast<long long>(local));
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
