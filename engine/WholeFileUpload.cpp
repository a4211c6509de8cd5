// One whole-file attempt of the uploader: keys, head (skip when the stored object has the file's
// size and MD5), put with the transfer handlers and the MD5 metadata, and one fetch of new keys
// when the store refuses them.
// Task thread.
#include "engine/CUpdater.h"
#include "engine/ObjectStoreKeys.h"
#include "engine/StoreObjectCheck.h"
#include "foundation/Logger.h"

bool CUpdater::UploadWholeFile(const std::string& key, const std::string& localPath, const std::string& region,
                               bool refreshKeys) {
  Logger::WriteA(LogLevel::Trace, "upload file:[%s] by whole file", localPath);
  if (!LocalFileExists(localPath)) {
    Logger::WriteA(LogLevel::Error, "file [%s] is not exist, upload file failed", localPath);
    return false;
  }
  objectstore_keys::KeyCache& cache = objectstore_keys::WholeFileCache();
  if (!cache.Refresh(refreshKeys)) return false;
  PutEnd end = PutWithKeys(key, localPath, region);
  if (end == PutEnd::KeysRefused && !Cancelled()) {
    Logger::WriteA(LogLevel::Warning, "s3 refused the keys for file [%s], fetching new keys", localPath);
    if (!cache.Refresh(true)) return false;
    end = PutWithKeys(key, localPath, region);
  }
  return end == PutEnd::Done;
}

CUpdater::PutEnd CUpdater::PutWithKeys(const std::string& key, const std::string& localPath,
                                       const std::string& region) {
  RestartSentBytes();
  const S3Credentials& keys = objectstore_keys::WholeFileCache().keys;
  const std::optional<s3::S3Client> client = objectstore_keys::MakeClient(keys, region);
  if (!client) return PutEnd::Failed;
  if (StoredObjectMatches(*client, keys.bucket, key, localPath, currentMd5_)) {
    ReportFinished();
    return PutEnd::Done;
  }
  s3::S3Error error;
  if (client->PutObject(keys.bucket, key, localPath, Handlers(), &error, Md5Metadata(currentMd5_))) return PutEnd::Done;
  LogStoreFailure(localPath, keys.addr, error);
  return objectstore_keys::IsKeyRefusal(error) ? PutEnd::KeysRefused : PutEnd::Failed;
}
