// The emulated management center's state: platform version, products, plan flag, organisations
// and assets, the Kafka data source (messages per partition, consumed positions per consumer
// group, returned marks) and the faults it is told to answer with. All calls are guarded by one
// mutex, so the server's worker threads and the test thread may call any of them.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace peers {

// The endpoints of the center that the tool calls.
enum class CenterEndpoint {
  PlatformVersion, InterfaceProbe, ProductCount, ProductPage, ProductVersion, PlanFlag,
  ExperienceData, ConsumeMark, ObjectStoreKey, PacketSync, PatchNotice, Organisations, Assets,
};

struct CenterProduct {
  std::string id;           // the data type in the product list
  std::string baseVersion;  // "ver"."base_version"
  std::string channelId;    // "ver"."channel_id"
  std::optional<std::string> verBody;  // raw answer of the version request, replacing the normal one
};

struct CenterAsset {
  std::string oid;
  std::string id;
};

// A canned answer that replaces an endpoint's normal one for the next `times` requests (-1: all).
struct CenterFault {
  int status = 500;
  std::string body;
  int times = -1;
  bool cut = false;   // send half of the body, then close the connection
  int delayMs = 0;    // wait this long before answering (a stall)
  int after = 0;      // requests answered normally before the fault applies
};

// How the data source misbehaves.
struct ExperienceQuirks {
  bool reverseRows = false;   // rows of a page in descending order
  bool repeatRows = false;    // every row twice in its page
  bool neverAdvance = false;  // reading does not move the consumer position
  int maxRowsPerPage = -1;    // a cap below the asked count (short pages)
};

// What GetKey hands out: the object store's keys, bucket and address. Refused keys for a first
// answer are a fault of ObjectStoreKey with status 200 and a body from ObjectStoreKeyJson.
struct CenterStoreKeys {
  std::string accessKeyId = "test-access";
  std::string secretAccessKey = "test-secret";
  std::string sessionToken = "test-token";
  std::string bucket = "updates";
  std::string addr = "127.0.0.1";
};
std::string ObjectStoreKeyJson(const CenterStoreKeys& keys);

struct CenterRequestRecord {
  std::string method;
  std::string path;
  std::string query;  // decoded "query" parameter of the data source, else the raw query text
  std::string body;
};

class CenterState {
 public:
  // --- configuration (test thread) ---
  void SetPlatformVersion(std::string version);
  void SetProducts(std::vector<CenterProduct> products);
  // Raw JSON of "count" (normally the count as a JSON string) and a cap on the page size.
  void SetCountJson(std::optional<std::string> countJson);
  void SetPageLimit(int maxEntries);
  void SetPlanFlag(bool enabled);
  void SetOrganisations(std::vector<std::pair<std::string, std::vector<CenterAsset>>> orgs);
  // Messages of a partition, from `firstOffset` on.
  void AddMessages(int32_t partition, int64_t firstOffset, std::vector<std::string> messages);
  // `count` generated messages of `size` bytes each (valid JSON texts), made when asked for.
  void AddGeneratedMessages(int32_t partition, int64_t firstOffset, int64_t count, size_t size);
  void SetQuirks(ExperienceQuirks quirks);
  void SetFault(CenterEndpoint endpoint, CenterFault fault);
  void SetStoreKeys(CenterStoreKeys keys);
  void ClearFault(CenterEndpoint endpoint);

  // --- observation (test thread) ---
  std::vector<CenterRequestRecord> Requests();
  size_t CountRequests(CenterEndpoint endpoint);
  // Marks returned per (consumer group, partition).
  std::map<std::pair<std::string, int32_t>, int64_t> ReturnedMarks();
  // The generated text of message `offset` of a partition (what the source sends).
  std::string MessageAt(int32_t partition, int64_t offset);

  // --- serving (server threads) ---
  // Takes one fault answer when one is set for the endpoint.
  std::optional<CenterFault> TakeFault(CenterEndpoint endpoint);
  void Record(CenterEndpoint endpoint, CenterRequestRecord record);
  std::string PlatformVersionBody();
  std::string CountBody();
  std::string PageBody(int limit, int offset);
  // Version answer of a product, or nothing for an unknown id.
  std::optional<std::string> VersionBody(const std::string& productId);
  std::string PlanFlagBody();
  std::string StoreKeysBody();
  std::string OrganisationsBody();
  std::optional<std::string> AssetsBody(const std::string& org);
  // Reads up to `count` messages for a group; `peek` leaves the position where it was.
  std::string ConsumeBody(const std::string& topic, const std::string& group, int count, bool peek);
  void Mark(const std::string& group, int32_t partition, int64_t offset);

 private:
  struct Partition {
    int64_t firstOffset = 0;
    std::vector<std::string> messages;  // explicit messages
    int64_t generatedCount = 0;         // or generated ones
    size_t generatedSize = 0;
    int64_t End() const { return firstOffset + (generatedCount > 0 ? generatedCount : static_cast<int64_t>(messages.size())); }
  };
  std::string MessageLocked(int32_t partition, int64_t offset);

  std::mutex mutex_;
  std::string platformVersion_ = "3.0.0";
  std::vector<CenterProduct> products_;
  std::optional<std::string> countJson_;
  int pageLimit_ = -1;
  bool planFlag_ = false;
  CenterStoreKeys storeKeys_;
  std::vector<std::pair<std::string, std::vector<CenterAsset>>> orgs_;
  std::map<int32_t, Partition> partitions_;
  std::map<std::pair<std::string, int32_t>, int64_t> positions_;  // next offset per (group, partition)
  std::map<std::pair<std::string, int32_t>, int64_t> marks_;
  ExperienceQuirks quirks_;
  std::map<CenterEndpoint, CenterFault> faults_;
  std::vector<std::pair<CenterEndpoint, CenterRequestRecord>> requests_;
};

}  // namespace peers
