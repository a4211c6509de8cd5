// Shared steps of the two upload attempts: the "already stored" test, the MD5 metadata the tool
// stores with every object, and the failure lines of a store request. Task thread.
#pragma once

#include <string>

#include "objectstore/S3Client.h"

// The metadata name (x-amz-meta-md5) that carries the lowercase hex MD5 of the file's bytes.
inline constexpr const char* kMd5MetaName = "md5";

// The metadata of an object the tool stores: its MD5 (nothing when md5 is empty).
s3::Metadata Md5Metadata(const std::string& md5);

// True when the store holds `key` with exactly the local file's size and either its MD5
// metadata equals md5 or its ETag is a single-part ETag equal to md5 (logged as a skip). Any
// other object is logged and counts as absent, so the file is sent again.
bool StoredObjectMatches(const s3::S3Client& client, const std::string& bucket, const std::string& key,
                         const std::string& localPath, const std::string& md5);

// The two Error lines of a failed put or completion: the store's address, then message, HTTP
// status and error kind.
void LogStoreFailure(const std::string& localPath, const std::string& storeAddr, const s3::S3Error& error);
// The store's code and message as one text.
std::string StoreErrorText(const s3::S3Error& error);
