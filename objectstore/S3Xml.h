// The few XML pieces of the S3 calls we make: reading one element's text from a reply (Error
// Code/Message, UploadId), the repeated elements of a listing, and writing the
// CompleteMultipartUpload body. The replies are small and flat, so a search by element name is
// enough. Pure functions; any thread.
#pragma once

#include <string>
#include <vector>

#include "objectstore/S3Client.h"

namespace s3::xml {

// The text of the first <name>...</name> in xml with the five predefined entities and numeric
// character references decoded; empty when absent.
std::string ElementText(const std::string& xml, const std::string& name);
// The raw inner text of every <name>...</name> in xml, in order (for ElementText on each).
std::vector<std::string> Elements(const std::string& xml, const std::string& name);
// True when the document's root element is <Error>.
bool IsErrorDocument(const std::string& xml);
// True when the document's root element is <name>.
bool HasRoot(const std::string& xml, const std::string& name);
// True when the document's root element is <name> and it is whole: every element closed in
// order, and nothing but blanks after the root's end (an answer cut off anywhere fails).
bool IsCompleteDocument(const std::string& xml, const std::string& name);
// "<CompleteMultipartUpload><Part><PartNumber>1</PartNumber><ETag>...</ETag></Part>...", parts
// in ascending part number, each ETag as given (escaped for XML).
std::string CompleteMultipartBody(std::vector<CompletedPart> parts);

}  // namespace s3::xml
