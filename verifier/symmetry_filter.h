// Symmetry reduction: every successor becomes the canonical representative of its class under
// permutations of scalarset elements.
#ifndef QUORVA_VERIFIER_SYMMETRY_FILTER_H
#define QUORVA_VERIFIER_SYMMETRY_FILTER_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "compiler/scalarset_info.h"
#include "dbm/zone_handle.h"
#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "runtime/system.h"

class FilterConfiguration;
class SymbolicState;

/// Maps each successor to a canonical form: per scalarset, the elements are sorted by their
/// current data (locations of their processes, values of their variables, their clocks in the
/// first zone) and exchanged in the state until they stand in that order. A successor whose
/// federation holds several zones leaves as one successor per zone, the later zones first,
/// each canonicalised on its own.
///
/// Properties: "verifier:SCALARSET_INFO" (the records are copied), "verifier:SYSTEM" (held).
class SymmetryFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    SymmetryFilter() = default;
    ~SymmetryFilter() override;

    /// Drops the records a filter cannot permute safely (see usable) and sets every
    /// permutation to the identity. Bug when there are records but no system.
    void init() override;
    void setProperty(const char* key, void* value) override;
    /// Splits the federation into one successor per zone, canonicalises each and hands it on;
    /// true when the next stage answered true for at least one of them.
    bool put(Successor* successor) override;

    /// Puts state in canonical form, scalarset after scalarset (each sees the state as the
    /// previous one left it). Needs init; clocks are compared in the first zone.
    void canonicalize(SymbolicState* state);

    /// Writes a dump of the copied records (for diagnosis only).
    void print(std::ostream& out) const;

private:
    /// Whether x comes after y: by the local numbers of their processes' locations, then by
    /// compareVariables, then by compareClocks.
    bool greater(SymbolicState* state, const ScalarsetRecord& record, int32_t x, int32_t y) const;
    /// +1 when x comes first by variable values, -1 when y does, 0 when they are not told apart.
    static int compareVariables(SymbolicState* state, const ScalarsetRecord& record,
                                const ScalarsetElementInfo& x, const ScalarsetElementInfo& y);
    /// +1 when x's clocks are never above y's (first pair that differs), -1 for the converse,
    /// 0 when not told apart.
    static int compareClocks(const dbm::dbm_t& zone, const ScalarsetElementInfo& x,
                             const ScalarsetElementInfo& y);
    /// Exchanges elements until element i holds what element permutation[i] held; the
    /// permutation of scalarset k is the identity afterwards. At most size - 1 exchanges.
    void applyPermutation(SymbolicState* state, size_t k);
    /// Exchanges elements x and y: values of the data pointing at them, locations of their
    /// processes, their variables and their clocks.
    void swapElements(SymbolicState* state, const ScalarsetRecord& record, const ScalarsetElementInfo& x,
                      const ScalarsetElementInfo& y) const;
    /// True when every element of record pairs with the first position by position and its
    /// processes and clocks exist in the system, with paired processes of equal size.
    bool usable(const ScalarsetRecord& record) const;

    std::vector<ScalarsetRecord> scalarsets;
    std::vector<std::vector<int32_t>> permutations;  ///< per scalarset: position -> element
    Counted<System> system;
};

/// The factory of "symmetry-filter": a new SymmetryFilter, or null when the start-up switch
/// QUORVA_DISABLE_SYMMETRY is on.
pipeline::Connectable* makeSymmetryFilter(FilterConfiguration* configuration, const char* name);

#endif
