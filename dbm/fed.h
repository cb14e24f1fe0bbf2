// The federation: a one-word, copy-on-write handle to a union of zones of one dimension.
#ifndef QUORVA_DBM_FED_H
#define QUORVA_DBM_FED_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dbm/clock_namer.h"
#include "dbm/constraints.h"
#include "dbm/dbm.h"
#include "dbm/zone_handle.h"

namespace dbm {

/// The list node and the body of a federation; their operations are internal to the library
/// (dbm/fed_internal.h).
struct FedNode;
struct FedBody;

namespace detail {
/// The fields of a list node that iteration reads; FedNode derives from it.
struct FedNodeFields
{
    FedNode* next;  // next node, null at the end
    dbm_t dbm;      // the zone (non-empty while the node is in a federation's list)
};

/// The fields of a federation body that the inline accessors read; FedBody derives from it.
struct FedBodyFields
{
    uint32_t count;    // number of nodes in the list
    FedNode* head;     // first node, null when empty
    int32_t refCount;  // number of handles sharing the body
    cindex_t dim;      // dimension of every zone
};
}  // namespace detail

/// A one-word, copy-on-write handle to a federation: a list of non-empty zones of one
/// dimension in a shared, reference-counted body.
///
/// Preconditions, checked in debug and sanitizer builds (dbm/checks.h): clock indexes lie
/// below the dimension; a dimension passed with a matrix or valuation is the federation's own
/// when it is non-empty; two non-empty operands have one dimension unless a result says
/// Different or the operation says otherwise.
class fed_t
{
public:
    class const_iterator;

    // ---- Lifetime -----------------------------------------------------------------------

    /// The empty federation of dimension dim.
    explicit fed_t(cindex_t dim = 1);
    /// The federation {zone}; an empty zone gives the empty federation of its dimension.
    explicit fed_t(const dbm_t& zone);
    /// The federation {copy of m}, m closed and non-empty of dimension dim.
    fed_t(const raw_t* m, cindex_t dim);
    /// Shares other's body.
    fed_t(const fed_t& other) : ifed(other.ifed) { ++fields()->refCount; }
    /// Releases the body.
    ~fed_t() { releaseBody(ifed); }
    /// Shares other's body and releases the former one.
    fed_t& operator=(const fed_t& other);

    // ---- Plain accessors ----------------------------------------------------------------

    /// Dimension of every zone.
    cindex_t getDimension() const { return fields()->dim; }
    /// Number of zones.
    size_t size() const { return fields()->count; }
    /// True when there is no zone.
    bool isEmpty() const { return fields()->head == nullptr; }
    /// Reference count of the body.
    int32_t getRefCount() const { return fields()->refCount; }
    /// True when both handles share one body.
    bool sameAs(const fed_t& other) const { return ifed == other.ifed; }
    /// The first zone.
    const_iterator begin() const;
    /// Past the last zone.
    const_iterator end() const;
    /// Order-independent hash of the zones, chained from seed.
    uint32_t hash(uint32_t seed = 0) const;

    // ---- Copy-on-write and list upkeep ---------------------------------------------------

    /// Gives the handle a private body (a shared body's list is copied in reverse order).
    void setMutable();
    /// Puts node (whose zone the caller set, non-empty and of this dimension) at the front;
    /// count + 1. Nodes are made and released with dbm/fed_internal.h.
    void prependNode(FedNode* node);
    /// Moves other's zones behind this list; other is left empty. A non-empty other has this
    /// dimension, also when this federation is empty (the append operations and absorb).
    void appendEnd(fed_t& other);
    /// Moves other's zones in front of this list; other is left empty.
    void appendBegin(fed_t& other);
    /// Moves other's zones into this, walking the shorter list; other is left empty.
    void append(fed_t& other);
    /// Moves every node, in list order, into nodes and empties the federation; returns the
    /// number of nodes. The caller owns them afterwards.
    size_t takeNodes(FedNode** nodes);
    /// The list becomes exactly nodes[0..n-1] (non-empty zones of this dimension); n = 0 empties it.
    void adoptNodes(FedNode** nodes, size_t n);
    /// Writes the matrix address of each zone, in list order.
    void getMatrixPointers(const raw_t** matrices) const;
    /// True when some node holds an empty zone.
    bool hasEmptyDBM() const;
    /// Interns every zone.
    void intern();
    /// Chooses the merge condition of the reduction (default true).
    static void setMergeFlag(bool flag);
    /// Drops nodes holding an empty zone.
    void removeEmpty();
    /// Drops the first node holding the very same handle word as d; true when found.
    bool removeThisDBM(const dbm_t& d);

    // ---- Whole-federation assignment -----------------------------------------------------

    /// Removes every zone, keeping the dimension.
    void setEmpty();
    /// Removes every zone and sets the dimension.
    void setDimension(cindex_t dim);
    /// Becomes {d} with d's dimension; an empty d gives the empty federation.
    fed_t& assignDBM(const dbm_t& d);
    /// Becomes {copy of m}; m has the federation's dimension.
    fed_t& assignRaw(const raw_t* m);
    /// Becomes the initial zone (every clock at least 0).
    fed_t& setInit();
    /// Becomes the zero zone.
    fed_t& setZero();
    /// Becomes one zone: the convex union of its zones and m.
    fed_t& convexUnionRaw(const raw_t* m);
    /// Becomes one zone: the convex union of its zones and d.
    fed_t& convexUnionDBM(const dbm_t& d);
    /// Becomes one zone: the convex union of its zones and other's.
    fed_t& convexUnion(const fed_t& other);
    /// Replaces the zones by their convex hull.
    void convexHull();

    // ---- Queries --------------------------------------------------------------------------

    /// Zone-by-zone relation to other (approximate: a zone must lie in one zone of the other).
    Relation relation(const fed_t& other) const;
    /// Relation to the matrix m of dimension d; Different when d differs.
    Relation relationRaw(const raw_t* m, cindex_t d) const;
    /// Relation to the matrix m, using d without comparing dimensions.
    Relation relationRawUnchecked(const raw_t* m, cindex_t d) const;
    /// Relation to the zone z.
    Relation relationDBM(const dbm_t& z) const;
    /// True when every zone is included in m (true when empty).
    bool isSubsetEqRaw(const raw_t* m, cindex_t d) const;
    /// True when some zone includes m.
    bool isSupersetEqRaw(const raw_t* m, cindex_t d) const;
    /// True when no zone is included in m (true when empty).
    bool noneSubsetEqRaw(const raw_t* m, cindex_t d) const;
    /// True when empty, or z is non-empty and includes every zone.
    bool isSubsetEqDBM(const dbm_t& z) const;
    /// True when z is empty or some zone includes z.
    bool isSupersetEqDBM(const dbm_t& z) const;
    /// True when some zone meets m.
    bool intersectsRaw(const raw_t* m, cindex_t d) const;
    /// True when z is non-empty and some zone meets it.
    bool intersectsDBM(const dbm_t& z) const;
    /// True when some zone of this meets some zone of other.
    bool intersects(const fed_t& other) const;
    /// True when d is the dimension and some zone equals m.
    bool hasEqualRaw(const raw_t* m, cindex_t d) const;
    /// True when z has this dimension and is empty or equal to some zone.
    bool hasEqualDBM(const dbm_t& z) const;
    /// True when some node holds exactly z's handle word.
    bool hasSameDBM(const dbm_t& z) const;
    /// True when some zone contains the integer valuation of dimension d.
    bool containsInt(const int32_t* point, cindex_t d) const;
    /// True when some zone contains the zero valuation.
    bool hasZero() const;
    /// True when some zone has no upper bound on any clock.
    bool isUnbounded() const;
    /// True when some zone admits x_i - x_j bounded by b.
    bool satisfies(cindex_t i, cindex_t j, raw_t b) const;
    /// True when some zone's upper bounds all lie strictly above those of m.
    bool hasLargerUpperBounds(const raw_t* m, cindex_t d) const;
    /// Largest finite upper bound value of clock k over the zones (see dbm_t).
    int32_t getMaxUpperValue(cindex_t k) const;
    /// "false", or the zones' texts joined by " || ".
    std::string toString(const ClockNamer& namer) const;

    // ---- Per-zone operations ---------------------------------------------------------------

    /// Delay.
    void up();
    /// Delay with the clocks set in stopped (may be null) keeping their values.
    void upStop(const uint32_t* stopped);
    /// Inverse delay.
    void down();
    /// Inverse delay with the clocks set in stopped (may be null) keeping their values.
    void downStop(const uint32_t* stopped);
    /// Frees clock k.
    void freeClock(cindex_t k);
    /// Removes the upper bounds of clock k.
    void freeUpper(cindex_t k);
    /// Removes the lower bounds of clock k.
    void freeLower(cindex_t k);
    /// Removes every upper bound.
    void freeAllUpper();
    /// Removes every lower bound.
    void freeAllLower();
    /// Weakens the strict bounds of row k where possible.
    void weakenRow(cindex_t k);
    /// Weakens the strict bounds of column k where possible.
    void weakenColumn(cindex_t k);
    /// Makes every strict finite bound non-strict.
    void weakenAll();
    /// Exchanges clocks x and y.
    void swapClocks(cindex_t x, cindex_t y);
    /// x_k := v.
    void updateValue(cindex_t k, int32_t v);
    /// x_i := x_j + v.
    void update(cindex_t i, cindex_t j, int32_t v);
    /// x_i := x_j.
    void copyClock(cindex_t i, cindex_t j);
    /// x_k := x_k + v.
    void shiftClock(cindex_t k, int32_t v);
    /// Maximal-constant extrapolation, one bound per clock; max[0] must be 0.
    void extrapolateMaxBounds(const int32_t* max);
    /// Diagonal maximal-constant extrapolation; max[0] must be 0.
    void extrapolateDiagonalMaxBounds(const int32_t* max);
    /// Lower/upper-bound extrapolation.
    void extrapolateLUBounds(const int32_t* lower, const int32_t* upper);
    /// Diagonal lower/upper-bound extrapolation.
    void extrapolateDiagonalLUBounds(const int32_t* lower, const int32_t* upper);
    /// Conjoins x_i - x_j bounded by b, dropping emptied zones; false when none is left.
    bool constrain(cindex_t i, cindex_t j, raw_t b);
    /// Conjoins x_k == v, dropping emptied zones; false when none is left.
    bool constrainClock(cindex_t k, int32_t v);
    /// Conjoins n constraints, dropping emptied zones; false when none is left.
    bool constrainN(const ClockConstraint* constraints, size_t n);
    /// Conjoins n constraints read through table, dropping emptied zones; false when empty.
    bool constrainNIndexed(const cindex_t* table, const ClockConstraint* constraints, size_t n);
    /// Conjoins the constraints read through table, dropping emptied zones; false when empty.
    bool constrainNIndexed(const cindex_t* table, const std::vector<ClockConstraint>& constraints);
    /// Forces every clock but k to 0, dropping emptied zones; the largest upper bound value of
    /// x_k left (0 when none is left).
    int32_t zeroAllExcept(cindex_t k);
    /// Adds an enlarged copy of every zone (lower bounds strict, <= c becomes < c + 1).
    void enlargeWeakBounds();
    /// Rebuilds every zone over m clocks; table[i] is the old clock of new clock i, or -1.
    void remapClocks(const int32_t* table, cindex_t m);
    /// Moves every zone from clock set oldBits to newBits; fills table (see dbm_t).
    void resizeClocks(const uint32_t* oldBits, const uint32_t* newBits, size_t nWords, cindex_t* table);

    // ---- Set algebra (implemented with the subtraction) ----------------------------------

    /// Removes every valuation of other.
    fed_t& subtract(const fed_t& other);
    /// Removes every valuation of d.
    fed_t& subtractDBM(const dbm_t& d);
    /// Removes every valuation of the matrix m.
    fed_t& subtractRaw(const raw_t* m);
    /// Adds other's zones, skipping included ones and dropping zones they include.
    fed_t& unionWith(const fed_t& other);
    /// Adds d, skipping it when included and dropping zones it includes.
    fed_t& unionWithDBM(const dbm_t& d);
    /// Adds a copy of m, skipping it when included and dropping zones it includes.
    fed_t& unionWithRaw(const raw_t* m);
    /// Moves other's zones into this after pruning mutual inclusions; other is left empty.
    /// Absorbing a federation into itself changes nothing.
    fed_t& absorb(fed_t& other);
    /// Drops zones included in m; false when some zone includes m strictly.
    bool removeIncludedInRaw(const raw_t* m, cindex_t d);
    /// Drops zones included in some zone of other.
    void removeIncludedIn(const fed_t& other);
    /// True when every valuation lies in other (exact).
    bool isSubsetEq(const fed_t& other) const;
    /// True when the matrix a lies inside this federation (exact).
    bool includesRaw(const raw_t* a, cindex_t d) const;
    /// Exact relation to other.
    Relation exactRelation(const fed_t& other) const;
    /// Exact relation to the matrix m of dimension d.
    Relation exactRelationRaw(const raw_t* m, cindex_t d) const;
    /// Exact relation to the zone z.
    Relation exactRelationDBM(const dbm_t& z) const;

    // ---- Intersection and reductions (implemented with the reductions) -------------------

    /// Intersects with other, then merge-reduces.
    fed_t& intersectWith(const fed_t& other);
    /// Intersects with d, then merge-reduces.
    fed_t& intersectWithDBM(const dbm_t& d);
    /// Intersects with the matrix m, then merge-reduces.
    fed_t& intersectWithRaw(const raw_t* m);
    /// Removes every zone covered by the union of the others.
    void exactReduce();
    /// Replaces groups of overlapping zones by their hull or a smaller cover.
    void groupReduce();
    /// Rewrites the federation as its hull minus the complement when that is smaller.
    void complementReduce();
    /// Reduces each group of touching zones; the body must not be shared.
    void reduceTouchingGroups();
    /// Splits on the diagonal constraints [begin, end), extrapolates with the maximal bounds
    /// (bounds[0] must be 0), puts each piece back on its side of every constraint, reduces.
    fed_t& splitExtrapolate(const ClockConstraint* begin, const ClockConstraint* end, const int32_t* bounds);

    // ---- Timed predecessors (implemented with the predecessor operations) ----------------

    /// Timed predecessors avoiding bad, restricted to the matrix restriction when not null.
    void predt(const fed_t& bad, const raw_t* restriction = nullptr);
    /// Timed predecessors avoiding the zone bad of dimension dim, optionally restricted.
    void predtRaw(const raw_t* bad, cindex_t dim, const raw_t* restriction = nullptr);
    /// Timed predecessors avoiding the zone bad, optionally restricted.
    fed_t& predtDBM(const dbm_t& bad, const raw_t* restriction = nullptr);
    /// True when this federation lies inside the timed predecessors of good avoiding bad.
    bool isInPredt(const fed_t& good, const fed_t& bad) const;
    /// Subtracts the matrix v, then inverse delay.
    fed_t& subtractDownRaw(const raw_t* v);
    /// Subtracts d, then inverse delay.
    fed_t& subtractDownDBM(const dbm_t& d);
    /// Subtracts other zone by zone, then inverse delay.
    fed_t& subtractDown(const fed_t& other);

    // ---- Real-valued valuations and delays (implemented with the valuation operations) ---

    /// True when some zone contains the real valuation of dimension n (tolerance 1e-14).
    bool containsReal(const double* valuation, cindex_t n) const;
    /// Fills valuation with a point of the first zone; throws std::out_of_range when empty.
    double* getValuation(double* valuation, bool* freeClocks = nullptr) const;
    /// Least delay bringing the valuation into the federation; false when none.
    bool getEntryDelay(double* valuation, cindex_t n, double* delay, double* bound = nullptr,
                       bool* strict = nullptr) const;
    /// Window of delays keeping the valuation inside, from entry to exit; false when the
    /// federation cannot be reached. The optional pairs give exact bounds and strictness.
    bool getDelay(double* valuation, cindex_t n, double* entry, double* exit, double* entryBound = nullptr,
                  bool* entryStrict = nullptr, double* exitBound = nullptr, bool* exitStrict = nullptr) const;
    /// Largest backward delay, at most cap, keeping the valuation inside; true when positive.
    bool getMaxBackDelay(double* valuation, cindex_t n, double* result, double cap) const;
    /// How far back in time the valuation can go through the federation.
    double getPastExtent(const double* valuation, cindex_t n) const;

private:
    friend class dbm_t;
    friend struct FedAccess;

    /// Selects the constructor that takes over a body; a tag, so that fed_t(0) stays the
    /// empty federation of dimension 0 rather than an ambiguous null body.
    struct AdoptBody
    {};
    /// Takes over body with the reference it carries.
    fed_t(AdoptBody, FedBody* body) : ifed(body) {}

    /// The body's fields (a FedBody is laid out as its FedBodyFields base).
    detail::FedBodyFields* fields() const { return reinterpret_cast<detail::FedBodyFields*>(ifed); }
    static void releaseBody(FedBody* body)
    {
        if (--reinterpret_cast<detail::FedBodyFields*>(body)->refCount == 0) destroyBody(body);
    }
    static void destroyBody(FedBody* body);
    void replaceBody(FedBody* body);

    /// Precondition helpers of the checks (dbm/checks.h).
    bool hasClocks(cindex_t i, cindex_t j) const { return i < getDimension() && j < getDimension(); }
    /// A clock other than the reference clock.
    bool hasProperClock(cindex_t k) const { return k >= 1 && k < getDimension(); }
    /// True when either side is empty or both have one dimension.
    bool fits(const fed_t& other) const
    {
        return isEmpty() || other.isEmpty() || getDimension() == other.getDimension();
    }
    bool fits(const dbm_t& zone) const
    {
        return isEmpty() || zone.isEmpty() || getDimension() == zone.getDimension();
    }
    /// True when the federation is empty or d is its dimension.
    bool fitsDimension(cindex_t d) const { return isEmpty() || d == getDimension(); }

    template <typename Op>
    void forEachZone(Op op);
    template <typename Op>
    void forEachMatrix(Op op);
    template <typename Op>
    bool constrainEach(Op op);
    void collapseToHull();
    void takeList(fed_t& other, bool otherFirst);

    FedBody* ifed;
};

/// Forward iterator over the zones of a federation, in list order.
class fed_t::const_iterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = dbm_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const dbm_t*;
    using reference = const dbm_t&;

    /// An iterator at node (null is the end).
    explicit const_iterator(const FedNode* node) : node(node) {}
    /// The zone at the iterator.
    const dbm_t& operator*() const { return fields()->dbm; }
    /// The zone at the iterator.
    const dbm_t* operator->() const { return &fields()->dbm; }
    /// Steps to the next zone.
    const_iterator& operator++()
    {
        node = fields()->next;
        return *this;
    }
    /// True at the same node.
    bool operator==(const const_iterator& other) const { return node == other.node; }
    /// True at different nodes.
    bool operator!=(const const_iterator& other) const { return node != other.node; }

private:
    /// The node's fields (a FedNode is laid out as its FedNodeFields base).
    const detail::FedNodeFields* fields() const
    {
        return reinterpret_cast<const detail::FedNodeFields*>(node);
    }

    const FedNode* node;
};

inline fed_t::const_iterator fed_t::begin() const { return const_iterator(fields()->head); }
inline fed_t::const_iterator fed_t::end() const { return const_iterator(nullptr); }

/// a minus b (both of dimension dim) as disjoint zones.
fed_t rawMinusRaw(const raw_t* a, const raw_t* b, cindex_t dim);

}  // namespace dbm

#endif
