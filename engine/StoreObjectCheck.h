// Shared steps of the two upload attempts: the "already stored" test and the failure lines of a
// store request. Task thread.
#pragma once

#include <string>

#include "objectstore/S3Client.h"

// True when the store holds `key` with exactly the local file's size (logged as a skip); an
// object of another size is logged and counts as absent, so the file is sent again.
bool StoredObjectMatches(const s3::S3Client& client, const std::string& bucket, const std::string& key,
                         const std::string& localPath);

// The two Error lines of a failed put or completion: the store's address, then message, HTTP
// status and error kind.
void LogStoreFailure(const std::string& localPath, const std::string& storeAddr, const s3::S3Error& error);
// The store's code and message as one text.
std::string StoreErrorText(const s3::S3Error& error);
