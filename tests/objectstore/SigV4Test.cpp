// Known-answer tests of the Signature V4 functions against AWS's published examples: the four S3
// "Authorization header" examples (GET object with a range, PUT object, GET bucket lifecycle,
// list objects) and the session-token case of the SigV4 test suite; plus the key encoding S3
// expects.
#include <gtest/gtest.h>

#include "objectstore/SigV4.h"

namespace {

using s3::sigv4::Request;
using s3::sigv4::SignInput;

constexpr const char* kS3Date = "20130524T000000Z";
constexpr const char* kS3Host = "examplebucket.s3.amazonaws.com";
constexpr const char* kEmpty = s3::sigv4::kEmptyPayloadHash;

SignInput S3ExampleKeys() {
  return {"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "us-east-1", "s3", kS3Date};
}

std::string SignatureOf(const std::string& authorization) {
  const size_t at = authorization.find("Signature=");
  return at == std::string::npos ? std::string() : authorization.substr(at + 10);
}

TEST(SigV4Test, GetObjectWithRangeMatchesThePublishedCanonicalFormsAndSignature) {
  const Request request{"GET", "/test.txt", "",
                        {{"Host", kS3Host}, {"Range", "bytes=0-9"},
                         {"x-amz-content-sha256", kEmpty}, {"x-amz-date", kS3Date}},
                        kEmpty};
  std::string signedHeaders;
  const std::string canonical = s3::sigv4::CanonicalRequest(request, &signedHeaders);
  EXPECT_EQ(canonical, std::string("GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\n") +
                           "range:bytes=0-9\nx-amz-content-sha256:" + kEmpty +
                           "\nx-amz-date:20130524T000000Z\n\n"
                           "host;range;x-amz-content-sha256;x-amz-date\n" + kEmpty);
  const std::string scope = s3::sigv4::CredentialScope(kS3Date, "us-east-1", "s3");
  EXPECT_EQ(scope, "20130524/us-east-1/s3/aws4_request");
  EXPECT_EQ(s3::sigv4::StringToSign(kS3Date, scope, canonical),
            "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
            "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972");
  EXPECT_EQ(s3::sigv4::Authorization(S3ExampleKeys(), request),
            "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
            "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
            "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

TEST(SigV4Test, PublishedS3ExamplesGiveTheirSignatures) {
  struct Case {
    const char* name;
    Request request;
    const char* signedHeaders;
    const char* signature;
  };
  const std::string putHash = "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072";
  const Case cases[] = {
      {"PUT object: a key with '$', a date header and a storage class",
       {"PUT", s3::sigv4::UriEncode("/test$file.text", true), "",
        {{"Date", "Fri, 24 May 2013 00:00:00 GMT"}, {"Host", kS3Host},
         {"x-amz-content-sha256", putHash}, {"x-amz-date", kS3Date},
         {"x-amz-storage-class", "REDUCED_REDUNDANCY"}},
        putHash},
       "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class",
       "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
      {"GET bucket lifecycle: a parameter without a value",
       {"GET", "/", s3::sigv4::CanonicalQuery({{"lifecycle", ""}}),
        {{"Host", kS3Host}, {"x-amz-content-sha256", kEmpty}, {"x-amz-date", kS3Date}},
        kEmpty},
       "host;x-amz-content-sha256;x-amz-date",
       "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
      {"list objects: parameters given out of order",
       {"GET", "/", s3::sigv4::CanonicalQuery({{"prefix", "J"}, {"max-keys", "2"}}),
        {{"x-amz-date", kS3Date}, {"Host", kS3Host}, {"x-amz-content-sha256", kEmpty}},
        kEmpty},
       "host;x-amz-content-sha256;x-amz-date",
       "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
  };
  for (const Case& c : cases) {
    const std::string authorization = s3::sigv4::Authorization(S3ExampleKeys(), c.request);
    EXPECT_NE(authorization.find(std::string("SignedHeaders=") + c.signedHeaders + ","),
              std::string::npos) << c.name << ": " << authorization;
    EXPECT_EQ(SignatureOf(authorization), c.signature) << c.name;
  }
  EXPECT_EQ(s3::sigv4::UriEncode("/test$file.text", true), "/test%24file.text");
  EXPECT_EQ(s3::sigv4::CanonicalQuery({{"lifecycle", ""}}), "lifecycle=");
  EXPECT_EQ(s3::sigv4::CanonicalQuery({{"prefix", "J"}, {"max-keys", "2"}}), "max-keys=2&prefix=J");
}

// post-sts-header-before of the SigV4 test suite: the session token is a signed header; without
// it (post-vanilla) the same request signs differently.
TEST(SigV4Test, SessionTokenIsSignedAsTheTestSuitePublishes) {
  const std::string token =
      "AQoDYXdzEPT//////////wEXAMPLEtc764bNrC9SAPBSM22wDOk4x4HIZ8j4FZTwdQWLWsKWHGBuFqwAeMicRXmxfpSPf"
      "IeoIYRqTflfKD8YUuwthAx7mSEI/qkPpKPi/kMcGdQrmGdeehM4IC1NtBmUpp2wUE8phUZampKsburEDy0KPkyQDYwT"
      "7WZ0wq5VSXDvp75YU9HFvlRd8Tx6q6fE8YQcHNVXAkiY9q6d+xo0rKwT38xVqr7ZD0u0iPPkUL64lIZbqBAz+scqKml"
      "zm8FDrypNC9Yjc8fPOLn9FX9KSYvKTr4rvx3iSIlTJabIQwj2ICCR/oLxBA==";
  const SignInput keys{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "us-east-1", "service",
                       "20150830T123600Z"};
  Request request{"POST", "/", "",
                  {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", "20150830T123600Z"},
                   {"X-Amz-Security-Token", token}},
                  kEmpty};
  const std::string canonical = s3::sigv4::CanonicalRequest(request, nullptr);
  EXPECT_EQ(s3::sigv4::StringToSign("20150830T123600Z",
                                    s3::sigv4::CredentialScope("20150830T123600Z", "us-east-1", "service"),
                                    canonical),
            "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
            "c237e1b440d4c63c32ca95b5b99481081cb7b13c7e40434868e71567c1a882f6");
  EXPECT_EQ(s3::sigv4::Authorization(keys, request),
            "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
            "SignedHeaders=host;x-amz-date;x-amz-security-token, "
            "Signature=85d96828115b5dc0cfc3bd16ad9e210dd772bbebba041836c64533a82be05ead");
  request.headers.pop_back();
  EXPECT_EQ(SignatureOf(s3::sigv4::Authorization(keys, request)),
            "5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b");
}

TEST(SigV4Test, ObjectKeysAreEncodedPerSegmentWithSlashesKept) {
  struct Case {
    const char* bucket;
    const char* key;
    const char* path;
  };
  const Case cases[] = {
      {"bkt", "plain/file-1_2.~x", "/bkt/plain/file-1_2.~x"},
      {"bkt", "a b/c+d=e&f", "/bkt/a%20b/c%2Bd%3De%26f"},
      {"bkt", "\xC3\xBC/\xE4\xB8\xAD.bin", "/bkt/%C3%BC/%E4%B8%AD.bin"},
      {"bkt", "a//b/", "/bkt/a//b/"},
      {"bkt", "100%$!*'()", "/bkt/100%25%24%21%2A%27%28%29"},
      {"bkt", "", "/bkt"},
  };
  for (const Case& c : cases) EXPECT_EQ(s3::sigv4::ObjectPath(c.bucket, c.key), c.path) << c.key;
  // Query values are encoded whole: a "/" or "=" in an upload id is not kept.
  EXPECT_EQ(s3::sigv4::CanonicalQuery({{"uploadId", "a/b=c"}, {"partNumber", "10"}}),
            "partNumber=10&uploadId=a%2Fb%3Dc");
  EXPECT_EQ(s3::sigv4::CanonicalQuery({{"uploads", ""}}), "uploads=");
}

TEST(SigV4Test, HeaderValuesAreTrimmedAndAmzDateIsUtc) {
  const Request request{"GET", "/", "", {{"My-Header", "  a   b  "}, {"host", "h"}}, kEmpty};
  std::string signedHeaders;
  EXPECT_EQ(s3::sigv4::CanonicalRequest(request, &signedHeaders),
            std::string("GET\n/\n\nhost:h\nmy-header:a b\n\nhost;my-header\n") + kEmpty);
  EXPECT_EQ(signedHeaders, "host;my-header");
  EXPECT_EQ(s3::sigv4::AmzDate(1369353600), "20130524T000000Z");
}

}  // namespace
