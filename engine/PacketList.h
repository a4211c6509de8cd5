// The packet list reader: turns a stored packet description (the upgrade platform's export reply)
// into the file list of one work-list row, one DownloadRecord per package file. URL file and
// folder names are checked before they become local paths. Task thread.
#pragma once

#include <string>

#include "engine/DataItem.h"
#include "foundation/Callbacks.h"

// Sets the item's version, adds to its total bytes and appends to its files. Sizes of 0 are asked
// from the server (HEAD) or, with sizesFromLocalFiles, taken from the file at the local path.
// False (logged) for a missing or unreadable file, bad JSON, no "packet_data" object, an unusable
// URL file or folder name, a missing local file, or cancel; records read before stay in the item.
bool ParsePacketList(const wchar_t* path, DataItem* item, bool sizesFromLocalFiles, ICtrlCallBack* cancel);

// The part after the last '/', else after the last '\', else the whole text.
std::string GetFileNameFromUrl(const std::string& text);
// The name of the folder that directly holds the file whose name (of that length) ends text.
std::string GetUrlParentPart(const std::string& text, const std::string& fileName);
