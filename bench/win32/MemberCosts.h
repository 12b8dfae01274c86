// What one member call of DBInterface costs a C++ automation client, three ways: through the
// virtual table, through IDispatch::Invoke by a dispatch id looked up once, and by name
// (GetIDsOfNames, then Invoke) as script engines call on every use.
#pragma once

#include <string>
#include <vector>

#include "Vantry_h.h"

namespace vantry::bench {

struct MemberCost {
    std::string label;
    double vtableNs = 0, byIdNs = 0, byNameNs = 0;
};

// Opens a page of one real and one text tag on the simulated host behind `db`, reads them
// once, and times cached reads and a few other members. Each way frees the result it got.
std::vector<MemberCost> measureMemberCosts(_DBInterface* db);

// A page's reads of its tags from the cache, each the first after the fetch that brought its
// value (so it makes its text), through the virtual table, per tag: 79 real tags and 79 text
// tags, each round registering them again on a page given back and taken again.
struct FetchedReads {
    double realNs = 0, textNs = 0;
};
FetchedReads measureFetchedReads(IClassFactory* factory);

}  // namespace vantry::bench
