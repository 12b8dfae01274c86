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

// A page's read of every tag after each fetch, through the virtual table, per tag: 80 real
// tags on one page and 80 text tags on another, each round emptying the page's cache
// (ClearDBBuf) and reading every tag once, so that each read makes its text from the value
// the fetch brought. The fetch, one host call a round, is shared by the 80 reads.
struct FetchedReads {
    double realNs = 0, textNs = 0;
};
FetchedReads measureFetchedReads(IClassFactory* factory);

}  // namespace vantry::bench
