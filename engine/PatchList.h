// The patch list reader: reads the patch lists unpacked into an asset's "patch" folder, passes
// each patch through the patch filter and turns the survivors into the patch item's files and
// the patch dialogs' list. File names taken from download URLs are checked before they become
// local paths. Task thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/DataItem.h"
#include "engine/PatchEntry.h"
#include "foundation/Callbacks.h"

using PatchKbidMap = std::map<std::string, bool>;
using PatchMap = std::map<std::string, PatchEntry>;
using PatchListVector = std::vector<std::pair<std::string, PatchEntry>>;

// Reads every ".json" file below patchFolder; fills the item's files, total and state (1 with
// files, 4 without) and appends the patches to patchList, newest first. False only when cancelled
// (then nothing is added).
bool CollectPatchLists(PatchKbidMap& patchKbids, PatchListVector& patchList, PatchMap& patchMap,
                       const wchar_t* patchFolder, DataItem* patchItem, bool onlyPresentFiles, ICtrlCallBack* cancel);

// Reads one patch list; false (logged) when the file is missing or not valid JSON.
bool ParsePatchList(PatchKbidMap& patchKbids, PatchMap& patchMap, const wchar_t* path, const std::wstring* itemKey,
                    std::vector<DownloadRecord>& records, bool onlyPresentFiles);

// The parts of one digest entry ("|"-separated fields); `lowered` is the entry with its ASCII
// letters lowered.
std::string PickDigestUrl(const std::string& entry, const std::string& lowered);
int64_t GetDigestSize(const std::string& lowered);
std::string GetDigestMd5(const std::string& lowered);
std::string GetDigestHash(const std::string& lowered);
