// Federation internals: list nodes, bodies and the access to a handle's
// body. Only the zone library and the state storage include this header.
#ifndef QUORVA_DBM_FED_INTERNAL_H
#define QUORVA_DBM_FED_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "dbm/constraints.h"
#include "dbm/fed.h"
#include "dbm/zone_handle.h"

namespace dbm {

/// One node of a federation's zone list: next and dbm (FedNodeFields), and the list upkeep.
struct FedNode : detail::FedNodeFields
{
    /// A node from the node pool linked to next, holding the empty zone of dimension 1.
    static FedNode* create(FedNode* next);
    /// Releases the node's zone and gives the node back to the pool; the owner's count drops
    /// by one. The caller unlinks the node.
    static void release(FedNode* node, FedBody* owner);
    /// Releases every zone and node of a bare list.
    static void releaseList(FedNode* head);
    /// New nodes sharing src's zones, in reverse order, pushed in front of rest.
    static FedNode* copyList(const FedNode* src, FedNode* rest);
    /// a followed by b.
    static FedNode* concat(FedNode* a, FedNode* b);
    /// c when compatible with this node's zone (it holds or cuts without emptying), else its
    /// negation {j, i, 1 - b}.
    ClockConstraint chooseConstraint(const ClockConstraint& c) const;
    /// Constrains this node's zone by c; nothing when that zone is empty.
    void constrain(const ClockConstraint& c);

    // ---- Implemented with the zone subtraction ------------------------------------------

    /// Pieces of node's zone minus s (closed, stripped minimal graph bits with count >= 1)
    /// as disjoint zones, newest first; node is consumed.
    static std::pair<uint32_t, FedNode*> subtract(FedNode* node, const raw_t* s, cindex_t dim,
                                                  const uint32_t* graph, uint32_t count);
};

/// The shared body of a federation: count, head, refCount and dim (FedBodyFields), and the
/// operations on its list.
struct FedBody : detail::FedBodyFields
{
    /// A body from the body pool with reference count 1.
    static FedBody* create(cindex_t dim, uint32_t count = 0, FedNode* head = nullptr);
    /// Releases every zone and node, then gives the body back; called at count 0.
    static void destroy(FedBody* body);
    /// Order-independent hash of the zones, chained from seed.
    uint32_t hash(uint32_t seed) const;
    /// Intersects every zone with m of dimension n in place, dropping empties; the body
    /// must not be shared.
    void intersectRaw(const raw_t* m, cindex_t n);
    /// Intersects every zone with the non-empty z in place; a kept copy shares z's body.
    void intersectDBM(const dbm_t& z, cindex_t n);

    /// Removes zones of a included in zones of b and zones of b strictly inside zones of a;
    /// neither body may be shared.
    static void removeMutualInclusions(FedBody* a, FedBody* b);

    // ---- Implemented with the set algebra and reductions --------------------------------

    /// Replaces the zones by their difference with s; the body must not be shared.
    void subtractRaw(const raw_t* s, cindex_t dim);
    /// Removes included zones and merges pairs whose hull is exact; the first skip zones are
    /// taken as reduced among themselves.
    void mergeReduce(cindex_t dim, uint32_t skip = 0, int level = 0);
    /// Removes zones included in another zone.
    void reduce(cindex_t dim);
    /// Moves part's zones behind this list, then merge-reduces them against the zones already
    /// here; part is left empty and neither body may be shared.
    void appendReduced(FedBody* part);
};

/// fed.h reads the fields of nodes and bodies through their bases: each must be the same
/// object as its base.
static_assert(std::is_standard_layout_v<FedNode> && std::is_standard_layout_v<FedBody>,
              "federation nodes and bodies are read through their field bases");

/// The body of a federation handle, for list surgery inside the library and the state storage.
struct FedAccess
{
    /// The handle's body: callers walk its list or, after setMutable, unlink a node in place
    /// (*link = node->next, then FedNode::release(node, body)).
    static FedBody* body(fed_t& fed) { return fed.ifed; }
    /// The handle's body, read-only.
    static const FedBody* body(const fed_t& fed) { return fed.ifed; }
    /// A handle that takes over body with the reference it carries.
    static fed_t adopt(FedBody* body) { return fed_t(fed_t::AdoptBody{}, body); }
};

namespace detail {
/// True when each of the n nodes holds a non-empty zone of dimension dim.
inline bool nodesOfDimension(FedNode* const* nodes, size_t n, cindex_t dim)
{
    for (size_t k = 0; k < n; ++k)
        if (!nodes[k] || nodes[k]->dbm.isEmpty() || nodes[k]->dbm.getDimension() != dim) return false;
    return true;
}
}  // namespace detail

/// The merge condition of the reduction (true by default; fed_t::setMergeFlag sets it).
extern bool mergeFlag;

}  // namespace dbm

#endif
