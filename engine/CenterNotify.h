// The notifications sent to the management center after an item's files are in the object
// store: the packet description of a product item (with the asset's identity added) and the KB
// ids of the uploaded patches. Single POSTs without proxy; only HTTP 200 counts; the packet
// sync's reply body is not read, the patch notice's is checked for a failure code. Task thread
// (reads the settings store, which takes its own lock).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace engine {

// The body of the packet sync: the stored packet description written compactly with
// "customer":{"asset_id":{"oid":..,"id":..}} added at the end of its root object. Nothing when
// the text is not JSON or its root is not an object.
std::optional<std::string> PacketSyncBody(const std::string& description, const std::string& oid,
                                          const std::string& id);
// {"asset_id":{"oid":..,"id":..},"kb_ids":[..]} with the ids in the set's order.
std::string PatchNoticeBody(const std::string& oid, const std::string& id, const std::set<std::string>& kbIds);

// Posts the packet description at `packetDescriptionPath`; false for a null or empty path, a file
// that is missing or not a JSON object, or a failed request.
bool SyncByDiff(const wchar_t* packetDescriptionPath);
// The center's failure code when a reply says the request failed: a JSON object whose "code" is
// an integer other than 0 and 200 (the member by which the center marks its failure answers).
// Nothing for any other reply, also one that is not JSON.
std::optional<int64_t> RefusalCode(const std::string& reply);

// Posts the KB ids; true when the center answered with HTTP 200 and its reply does not say the
// notice failed (RefusalCode). A failure is logged once.
bool IsolationToolNotifyPatch(const std::set<std::string>& kbIds);

}  // namespace engine
