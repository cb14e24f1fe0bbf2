// The clock names that the text forms of zones and federations use.
#ifndef QUORVA_DBM_CLOCK_NAMER_H
#define QUORVA_DBM_CLOCK_NAMER_H

#include <string>

#include "dbm/constraints.h"

namespace dbm {

/// Gives the names of clocks to the text forms of zones and federations.
class ClockNamer
{
public:
    virtual ~ClockNamer() = default;
    /// The name of clock index (never 0).
    virtual std::string clockName(cindex_t index) const = 0;
};

}  // namespace dbm

#endif
