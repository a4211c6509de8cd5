// Loads an emulated center's state from a JSON data file, for the standalone program:
// {"platform_version":"3.0.0",
//  "products":[{"id":"norwen_win_client","base_version":"1.0","channel_id":"norwen_win_client"}],
//  "plan_flag":true,
//  "object_store":{"access_key_id":"..","secret_access_key":"..","session_token":"..",
//                  "bucket":"updates","addr":"https://127.0.0.1:8443"},
//  "orgs":[{"id":"org1","assets":[{"oid":"org1","id":"asset1"}]}],
//  "partitions":[{"partition":0,"first_offset":0,"messages":["{...}"]},
//                {"partition":1,"first_offset":0,"generate":{"count":1024,"size":1048576}}],
//  "faults":[{"endpoint":"PlatformVersion","status":500,"body":"{\"code\":5}","times":1,
//             "cut":false,"delay_ms":0}]}
// Every member is optional. Endpoint names: PlatformVersion, InterfaceProbe, ProductCount,
// ProductPage, ProductVersion, PlanFlag, ExperienceData, ConsumeMark, ObjectStoreKey, PacketSync,
// PatchNotice, Organisations, Assets.
#pragma once

#include <string>

#include "tests/peers/center/CenterState.h"

namespace peers {

// False (with the reason in `error`) when the file cannot be read or has the wrong shape.
bool LoadCenterDataFile(const std::string& path, CenterState& state, std::string& error);

}  // namespace peers
