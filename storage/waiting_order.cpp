// Waiting orders: which waiting entry a passed/waiting list hands out next.
#include "storage/waiting_order.h"

#include <cstdlib>

#include "runtime/exceptions.h"

namespace storage {
bool randomBit() { return (std::rand() & 1) != 0; }

void throwMissingPriorityFunction() { throw Bug("Priority order used without a priority function"); }
}
