// Where a package file named by a server may be stored. Package files go to
// data/inst/update/<channel>/...; the asset folders beside them (data/inst/update/<Oid>_<Id>/)
// hold the packet descriptions, the patch lists and the experience data. A channel id equal to
// an asset folder's name would let a download replace those files, so such a target is refused.
// Task thread.
#pragma once

#include <string>

// True when `localPath` lies below the data folder and outside every asset folder: the current
// asset's (Oid "_" Id) and any other that holds an experience folder. A refusal is logged with
// the path and the reason.
bool IsFreeDownloadTarget(const std::wstring& localPath);
