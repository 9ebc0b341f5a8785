// Page-guarded allocations for a scope, as a page heap shows faults: while a GuardedAllocations
// object lives, every block that operator new gives this thread ends exactly at the end of a
// committed page that an inaccessible page follows, so a read or write of the first byte past
// the block faults at once instead of touching a neighbour. Linking a test that uses it
// replaces the program's global operator new and delete.
#pragma once

namespace klvtest {

class GuardedAllocations {
public:
    GuardedAllocations();
    ~GuardedAllocations();
    GuardedAllocations(const GuardedAllocations&) = delete;
    GuardedAllocations& operator=(const GuardedAllocations&) = delete;
};

}  // namespace klvtest
