// Request builders of the management center's REST interface: URLs and bodies only; sending is
// the caller's (through HttpClient). `center` is "address:port" as the settings give it (UTF-8);
// ids are UTF-8. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace center {

// The interface version word used in versioned paths: the setting, or "V3" when it is empty.
std::string InterfaceVersionOrDefault(const std::string& setting);

std::string PlatformVersionUrl(const std::string& center, const std::string& interfaceVersion);
std::string InterfaceProbeUrl(const std::string& center);
std::string ProductCountUrl(const std::string& center, const std::string& oid, const std::string& id);
std::string ProductPageUrl(const std::string& center, const std::string& oid, const std::string& id,
                           int32_t limit, int32_t offset);
std::string ProductVersionUrl(const std::string& center, const std::string& oid, const std::string& id,
                              const std::string& productId);
std::string PlanFlagUrl(const std::string& center, const std::string& oid, const std::string& id);
// The consume URL: the fixed prefix followed by the URL-encoded query (an empty query is allowed).
std::string ExperienceDataUrl(const std::string& center, const std::string& encodedQuery);
std::string ConsumeMarkUrl(const std::string& center);
std::string ObjectStoreKeyUrl(const std::string& center, const std::string& interfaceVersion);
std::string PacketSyncUrl(const std::string& center, const std::string& interfaceVersion);
std::string PatchNoticeUrl(const std::string& center);
// The organisation and asset queries take address and port apart.
std::string OrganisationsUrl(const std::string& address, const std::string& port);
std::string AssetsUrl(const std::string& address, const std::string& port, const std::string& orgId);

// Bodies, written compactly with JSON string escaping.
std::string ConsumeQuery(const std::string& topic, const std::string& group, int32_t count,
                         int32_t consumeOption);
std::string ConsumeMarkBody(const std::string& topic, const std::string& group, int32_t partition,
                            int32_t offset);

}  // namespace center
