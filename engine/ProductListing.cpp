// Task 0's product listing: count and page requests in passes, one version request per known
// product, one work item, settings key and event per kept product.
//
// The listing ends, besides on a failed or malformed answer, on a count of 0 or less, on an
// empty page, on a page that had to be dropped, on a page that brings no product id not seen
// before in this run, and after kMaxPasses passes: no answer of the center can keep it going.
#include <exception>
#include <set>

#include "engine/AssetSettings.h"
#include "engine/CLogic.h"
#include "engine/CenterApi.h"
#include "engine/CenterHttp.h"
#include "engine/Json.h"
#include "engine/KnownDataTypes.h"
#include "foundation/Logger.h"
#include "foundation/StringUtil.h"
#include "platform/Text.h"

namespace {

constexpr int kMaxPasses = 1000;

struct ListingRequest {
  std::string center;
  std::string oid;
  std::string id;
};

// The count of the listing, or nothing when the request or its answer fails.
std::optional<int32_t> RequestCount(const ListingRequest& r) {
  std::string reply;
  if (!center::Get(center::ProductCountUrl(r.center, r.oid, r.id), &reply, false)) return std::nullopt;
  rapidjson::Document doc;
  if (!json::Parse(reply, doc)) return std::nullopt;
  auto count = json::StringMember(doc, "count");
  if (!count) return std::nullopt;
  return ParseLeadingInt(platform::AnsiToWide(*count));
}

// One product's base version and channel id, or nothing (logged where the answer is wrong).
std::optional<std::pair<std::string, std::string>> RequestVersion(const ListingRequest& r, const std::string& product) {
  std::string reply;
  if (!center::Get(center::ProductVersionUrl(r.center, r.oid, r.id, product), &reply, false)) return std::nullopt;
  rapidjson::Document doc;
  if (!json::Parse(reply, doc)) return std::nullopt;
  const rapidjson::Value* ver = json::ObjectMember(doc, "ver");
  auto base = ver ? json::StringMember(*ver, "base_version") : std::nullopt;
  auto channel = ver ? json::StringMember(*ver, "channel_id") : std::nullopt;
  if (!base || !channel) {
    Logger::WriteA(LogLevel::Error, "Get product ver failed, paser result error,result:[%s]", reply);
    return std::nullopt;
  }
  return std::make_pair(*base, *channel);
}

// Reads one page's entries: a work item, a settings key and an event per kept product. Returns
// whether the page brought a product id not seen before in this run.
bool ReadProductPage(CLogic& engine, const ListingRequest& r, const rapidjson::Value& list,
                     const std::wstring& assetName, std::set<std::string>& seen) {
  bool newId = false;
  for (const auto& entry : list.GetArray()) {
    auto id = json::StringMember(entry, "id");
    // An id seen before in this run (a center repeating a page) adds nothing a second time.
    if (!id || !seen.insert(*id).second) continue;
    newId = true;
    if (!IsKnownDataType(*id)) continue;
    if (engine.cancel.load()) break;
    auto version = RequestVersion(r, *id);
    if (!version) continue;
    if (engine.cancel.load()) break;
    const std::wstring channel = platform::Utf8ToWide(version->second);
    if (!asset::IsSafeName(channel)) {
      Logger::Write(LogLevel::Error, L"product [%s]: channel id [%s] is not a usable name; skipped",
                    platform::Utf8ToWide(*id), channel);
      continue;
    }
    DataItem item;
    item.name = channel;
    item.key = channel;
    item.version = platform::Utf8ToWide(version->first);
    engine.items.push_back(item);
    asset::WriteAssetValue(assetName, channel, item.version);
    engine.SendEvent(LogicEvent::SyncItemAdded, engine.items.size() - 1);
  }
  return newId;
}

// The page of a pass, or nothing when the request or its answer fails.
bool RequestPage(const ListingRequest& r, int32_t limit, int64_t offset, rapidjson::Document& doc) {
  std::string reply;
  if (offset > INT32_MAX ||
      !center::Get(center::ProductPageUrl(r.center, r.oid, r.id, limit, static_cast<int32_t>(offset)), &reply, false)) {
    return false;
  }
  return json::Parse(reply, doc) && json::ArrayMember(doc, "list") != nullptr;
}

}  // namespace

bool CLogic::ListProducts(const std::wstring& assetName) {
  const ListingRequest r{asset::CenterAddress(), platform::WideToUtf8(asset::Oid()), platform::WideToUtf8(asset::Id())};
  int64_t offset = 0;
  int64_t received = 0;
  bool flag = false;
  std::set<std::string> seen;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    if (cancel.load()) return flag;
    const std::optional<int32_t> count = RequestCount(r);
    if (!count) return flag;
    if (*count <= 0) {
      Logger::Write(LogLevel::Trace, L"product list count is %d; listing ends", *count);
      return flag;
    }
    rapidjson::Document doc;
    if (!RequestPage(r, *count, offset, doc)) return flag;
    const rapidjson::Value& list = *json::ArrayMember(doc, "list");
    bool newId = false;
    try {
      newId = ReadProductPage(*this, r, list, assetName, seen);
    } catch (const std::exception& e) {
      Logger::Write(LogLevel::Error, L"解析同步接口异常,exception:[%s]", platform::Utf8ToWide(e.what()));
      return flag;  // a dropped page ends the listing
    }
    received += list.Size();
    offset += *count;
    if (!items.empty()) flag = true;
    if (list.Empty() || !newId || offset > received) return flag;
  }
  Logger::Write(LogLevel::Error, L"product listing stopped after %d passes", kMaxPasses);
  return flag;
}
