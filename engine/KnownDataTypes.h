// The fixed set of data-type identifiers that the engine accepts from the management center's
// product list. Filled once on first use; read-only afterwards, so any thread may read it.
#pragma once

#include <set>
#include <string>
#include <vector>

// The set, ordered by identifier.
const std::set<std::string>& KnownDataTypes();
// The identifiers in the order in which they are inserted (the display order of the lists).
const std::vector<std::string>& KnownDataTypesInOrder();
bool IsKnownDataType(const std::string& id);
