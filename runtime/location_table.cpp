// The location table: every location of a model in one array that never moves.
#include "runtime/location_table.h"

#include "runtime/exceptions.h"

void LocationTable::reserve(size_t n)
{
    if (n > maxLocations) throw RuntimeError("Cannot handle systems with more than 65535 locations");
    // A request no larger than the room already reserved is ignored, even after records exist.
    if (n <= reserved) return;
    // Growing the reservation here would reallocate records and move them.
    if (!records.empty()) throw Bug("Location table reserved again after locations were added");
    records.reserve(n);
    reserved = n;
}

Location* LocationTable::add(int processNumber, int localNumber, const std::string& name, bool committed,
                             bool urgent)
{
    if (records.size() >= reserved)
        throw Bug("Location table is full: reserve room for every location before adding one");
    // Room for this record is already reserved, so emplace_back does not reallocate and the
    // addresses of earlier records stay valid.
    records.emplace_back(static_cast<int>(records.size()), processNumber, localNumber, name, committed,
                         urgent);
    return &records.back();
}
