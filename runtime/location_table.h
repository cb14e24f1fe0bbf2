// The location table: every location of a model in one array that never moves.
#ifndef QUORVA_RUNTIME_LOCATION_TABLE_H
#define QUORVA_RUNTIME_LOCATION_TABLE_H

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/location.h"

/// The locations of all processes, indexed by global location number. Room is reserved once
/// for the whole model and the table never grows past it, so a Location* stays valid for the
/// life of the model.
class LocationTable
{
public:
    /// The most locations a location number can address.
    static constexpr size_t maxLocations = 65535;

    /// Reserves room for n records. Raises RuntimeError "Cannot handle systems with more than
    /// 65535 locations" for n above maxLocations, and Bug when records exist and n exceeds the
    /// room already reserved (moving them would leave their addresses dangling).
    void reserve(size_t n);
    /// Appends a record (see Location) whose index is the number of records before; its
    /// address stays valid. Raises Bug when the reserved room is full.
    Location* add(int processNumber, int localNumber, const std::string& name, bool committed, bool urgent);
    /// The record with index i (below size()).
    Location& at(size_t i) { return records[i]; }
    /// The record with index i (below size()), read-only.
    const Location& at(size_t i) const { return records[i]; }
    /// The number of records.
    size_t size() const { return records.size(); }
    /// The number of records there is room for.
    size_t capacity() const { return reserved; }

private:
    std::vector<Location> records;
    size_t reserved = 0;
};

#endif
