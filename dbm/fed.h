#ifndef QUORVA_DBM_FED_H
#define QUORVA_DBM_FED_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dbm/constraints.h"
#include "dbm/dbm.h"
#include "dbm/pool_dbm.h"

namespace dbm {

class fed_t;
struct FedBody;
struct FedNode;

/// Gives the names of clocks to the text forms of zones and federations.
class ClockNamer
{
public:
    virtual ~ClockNamer() = default;
    /// The name of clock index (never 0).
    virtual std::string clockName(cindex_t index) const = 0;
};

/// Sets the zone library up (intern table, body pools, unit zone); runs once, before first use.
void initLibrary();

/// Runs initLibrary before the first static object of every file that sees this header, and
/// releases the library after the last one of them is destroyed at exit.
class LibraryGuard
{
public:
    LibraryGuard();
    ~LibraryGuard();
    LibraryGuard(const LibraryGuard&) = delete;
    LibraryGuard& operator=(const LibraryGuard&) = delete;
};
static const LibraryGuard libraryGuard;

/// A one-word, copy-on-write handle to one zone: the empty zone of a dimension, or a shared,
/// reference-counted DBM body that is copied before it is changed. A non-empty handle's
/// matrix is always closed and non-empty.
class dbm_t
{
public:
    // ---- Lifetime -----------------------------------------------------------------------

    /// The empty zone of dimension dim (1 to 32767).
    explicit dbm_t(cindex_t dim = 1) : idbm((uintptr_t(dim) << 1) | 1) {}
    /// A zone holding a copy of the closed, non-empty matrix m of dimension dim.
    dbm_t(const raw_t* m, cindex_t dim);
    /// Shares other's body.
    dbm_t(const dbm_t& other) : idbm(other.idbm) { retainBody(); }
    /// Takes other's body; other becomes the empty zone of its dimension.
    dbm_t(dbm_t&& other) noexcept : idbm(other.idbm) { other.idbm = emptyWord(other.getDimension()); }
    /// Releases the body.
    ~dbm_t() { releaseBody(); }
    /// Shares other's body and releases the former one.
    dbm_t& operator=(const dbm_t& other);
    /// Takes other's body and releases the former one; other becomes empty.
    dbm_t& operator=(dbm_t&& other) noexcept;

    // ---- Plain accessors ----------------------------------------------------------------

    /// Number of clocks including the reference clock.
    cindex_t getDimension() const { return isEmpty() ? cindex_t(idbm >> 1) : body()->dim(); }
    /// True for the empty zone.
    bool isEmpty() const { return (idbm & 1) != 0; }
    /// Raw bound of entry (i, j); the handle must be non-empty.
    raw_t operator()(cindex_t i, cindex_t j) const { return body()->matrix()[i * body()->dim() + j]; }
    /// The read-only matrix; the handle must be non-empty.
    const raw_t* getMatrix() const { return body()->matrix(); }
    /// The reference count of the body (0 for the empty zone).
    int32_t getRefCount() const { return isEmpty() ? 0 : body()->refCount; }
    /// True when the body is linked in the intern table.
    bool isInterned() const { return !isEmpty() && body()->isInterned(); }
    /// True when both handles hold the very same word (same body, or same empty form).
    bool sameAs(const dbm_t& other) const { return idbm == other.idbm; }

    // ---- Whole-zone assignment and copying ------------------------------------------------

    /// Makes the zone equal to the closed, non-empty matrix m of dimension n.
    void copyFrom(const raw_t* m, cindex_t n);
    /// Copies the n * n matrix into buf; an empty zone writes -1 into buf[0] only.
    void copyTo(raw_t* buf, cindex_t n) const;
    /// Every clock at least 0, nothing else.
    void setInit();
    /// Every clock equal to 0.
    void setZero();
    /// Rebuilds the zone over newDim clocks; table[i] is the old clock of new clock i, or -1.
    void remapClocks(const int32_t* table, cindex_t newDim);
    /// Moves the zone from clock set oldBits to newBits (nWords words each); fills table with
    /// the new index of every clock of newBits. Nothing when nWords is 0 or the sets are equal.
    void resizeClocks(const uint32_t* oldBits, const uint32_t* newBits, size_t nWords, cindex_t* table);
    /// Shares an equal interned body, or interns this one; the zone must be non-empty.
    void intern();
    /// The matrix made private for writing: a new body (matrix not set) when empty, a copy
    /// when shared, unlinked when interned. The caller must leave it closed and non-empty.
    raw_t* getMutableMatrix();

    // ---- Comparisons and predicates -----------------------------------------------------

    /// True when both zones are equal (same dimension and matrix, or both empty of one dimension).
    bool equals(const dbm_t& other) const;
    /// True when non-empty and the matrix equals m word for word.
    bool equalsRaw(const raw_t* m) const;
    /// Relation of this zone to other.
    Relation relation(const dbm_t& other) const;
    /// Relation of this zone to the matrix m of dimension d.
    Relation relationRaw(const raw_t* m, cindex_t d) const;
    /// True when non-empty and strictly including m.
    bool isStrictSupersetRaw(const raw_t* m) const;
    /// True when empty or strictly included in m.
    bool isStrictSubsetRaw(const raw_t* m) const;
    /// True when this zone is included in other.
    bool isSubsetEq(const dbm_t& other) const;
    /// True when both zones are non-empty and meet.
    bool intersects(const dbm_t& other) const;
    /// True when non-empty and meeting the matrix m of dimension d.
    bool intersectsRaw(const raw_t* m, cindex_t d) const;
    /// True when some zone of fed meets this non-empty zone.
    bool intersectsFed(const fed_t& fed) const;
    /// True when the integer valuation of dimension d lies in the zone.
    bool containsInt(const int32_t* point, cindex_t d) const;
    /// True when the integer valuation (one value per clock) lies in the zone.
    bool containsInt(const std::vector<int32_t>& point) const;
    /// True when the real valuation of dimension d lies in the zone (tolerance 1e-14).
    bool containsReal(const double* point, cindex_t d) const;
    /// True when the real valuation (one value per clock) lies in the zone.
    bool containsReal(const std::vector<double>& point) const;
    /// True when the zero valuation lies in the zone.
    bool hasZero() const;
    /// Upper bound value of clock k as implied through the clocks with finite upper bounds;
    /// 0xc0000001 when empty, 0x3fffffff when there is none.
    int32_t getMaxUpperValue(cindex_t k) const;

    /// "false", "true", or the minimal constraints in parentheses joined by " && ".
    std::string toString(const ClockNamer& namer) const;

    // ---- Zone operations (the handle must be non-empty unless stated) -------------------

    /// Exchanges clocks i and j.
    void swapClocks(cindex_t i, cindex_t j);
    /// Every strict finite bound becomes non-strict.
    void weakenAll();
    /// Strict bounds of row k become non-strict where no path keeps them strict.
    void weakenRow(cindex_t k);
    /// Strict bounds of column k become non-strict where no path keeps them strict.
    void weakenColumn(cindex_t k);
    /// x_i := x_j + v for i != j and v != 0.
    void assignSum(cindex_t i, cindex_t j, int32_t v);
    /// x_i := x_j.
    void copyClock(cindex_t i, cindex_t j);
    /// x_i := x_j + v; nothing on an empty zone.
    void update(cindex_t i, cindex_t j, int32_t v);
    /// x_k := v.
    void updateValue(cindex_t k, int32_t v);
    /// Removes every lower bound of every clock.
    void freeAllLower();
    /// Removes every upper bound of every clock.
    void freeAllUpper();
    /// Removes every upper bound of clock k.
    void freeUpper(cindex_t k);
    /// Removes every lower bound of clock k.
    void freeLower(cindex_t k);
    /// Leaves clock k unconstrained except k >= 0.
    void freeClock(cindex_t k);
    /// Inverse delay.
    void down();
    /// Delay.
    void up();
    /// Delay in which the clocks set in the bit string stopped keep their values.
    void upStop(const uint32_t* stopped);
    /// Inverse delay in which the clocks set in the bit string stopped keep their values.
    void downStop(const uint32_t* stopped);
    /// Lower bounds become strict and other bounds <= c become < c + 1 (not re-closed).
    void enlargeWeakBounds();
    /// Convex union with the matrix m of dimension n.
    void convexUnionCore(const raw_t* m, cindex_t n);
    /// Convex union with the matrix m; an empty zone becomes a copy of m.
    void convexUnionRaw(const raw_t* m);
    /// Convex union with other; an empty zone shares other's body.
    void convexUnion(const dbm_t& other);
    /// Convex union with every zone of fed.
    void convexUnionFed(const fed_t& fed);
    /// Conjoins x_i - x_j bounded by b; false (and empty) when nothing remains.
    bool constrain(cindex_t i, cindex_t j, raw_t b);
    /// Conjoins x_k == v; false (and empty) when nothing remains.
    bool constrainClock(cindex_t k, int32_t v);
    /// Conjoins count constraints; false (and empty) when nothing remains.
    bool constrainN(const ClockConstraint* constraints, size_t count);
    /// Conjoins count constraints whose clocks are read through table; false when empty.
    bool constrainNIndexed(const cindex_t* table, const ClockConstraint* constraints, size_t count);
    /// Forces every clock but c to 0; false (and empty) when nothing remains or already empty.
    bool zeroAllExcept(cindex_t c);
    /// Intersects with m of dimension n; true when the result is exactly m (the caller then
    /// makes the handle equal to m).
    bool intersectCore(const raw_t* m, cindex_t n);
    /// Intersects with the matrix m; nothing on an empty zone.
    void intersectRaw(const raw_t* m);
    /// Intersects with other; sharing other's body when other is the smaller one.
    void intersect(const dbm_t& other);

    // ---- Valuations and delays (implemented with the real-valued federation operations) --

    /// Fills valuation with a point of the zone, choosing the clocks flagged in freeClocks (all
    /// when null; the flags of chosen clocks are cleared); throws std::out_of_range when empty.
    double* getValuation(double* valuation, bool* freeClocks = nullptr) const;
    /// Chooses the flagged clocks of valuation inside the zone; true when the result lies in it.
    bool chooseValuation(double* valuation, bool* freeClocks) const;
    /// Least delay bringing the valuation of dimension n into the zone; false when none.
    bool getEntryDelay(double* valuation, cindex_t n, double* delay, double* bound = nullptr,
                       bool* strict = nullptr) const;
    /// Largest backward delay, at most cap, keeping the valuation inside; true when positive.
    bool getMaxBackDelay(double* valuation, cindex_t n, double* result, double cap) const;

    // ---- Subtraction and exact inclusion (implemented with the set algebra) ---------------

    /// This zone minus the matrix b of the same dimension, as disjoint zones.
    fed_t minusRaw(const raw_t* b) const;
    /// This zone minus other, as disjoint zones.
    fed_t minus(const dbm_t& other) const;
    /// True when this zone lies inside the union of fed's zones (exact).
    bool isSubsetEqFed(const fed_t& fed) const;

private:
    friend class fed_t;
    friend struct FedBody;
    friend struct FedNode;

    static uintptr_t emptyWord(cindex_t dim) { return (uintptr_t(dim) << 1) | 1; }
    DBMBody* body() const { return reinterpret_cast<DBMBody*>(idbm); }
    void setBody(DBMBody* b) { idbm = reinterpret_cast<uintptr_t>(b); }
    void retainBody() const
    {
        if (!isEmpty())
            body()->retain();
    }
    void releaseBody() const
    {
        if (!isEmpty())
            DBMBody::release(body());
    }
    // Releases the body and becomes the empty zone of the same dimension.
    void setEmptyKeepDim();
    // Makes the body private (copy of a shared one, interned one unlinked); its matrix.
    raw_t* makeUnique();
    // The shape of most zone operations: nothing on an empty zone; a shared body for which
    // unchanged(matrix, dim) holds stays shared; otherwise apply(private matrix, dim).
    template <typename Unchanged, typename Apply>
    void modify(Unchanged unchanged, Apply apply);
    // A matrix to write a whole new zone of this dimension into.
    raw_t* prepareOverwrite();
    // Releases the body and holds a new copy of m.
    void adoptCopy(const raw_t* m, cindex_t n);
    // Releases the body and shares the unit zone.
    void shareUnit();
    bool isShared() const { return body()->refCount > 1; }

    uintptr_t idbm;
};

/// One node of a federation's zone list.
struct FedNode
{
    FedNode* next;  // next node, null at the end
    dbm_t dbm;      // the zone (non-empty while the node is in a federation's list)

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

/// The shared body of a federation: count, list head, reference count and dimension.
struct FedBody
{
    uint32_t count;    // number of nodes in the list
    FedNode* head;     // first node, null when empty
    int32_t refCount;  // number of handles sharing the body
    cindex_t dim;      // dimension of every zone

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

/// A one-word, copy-on-write handle to a federation: a list of non-empty zones of one
/// dimension in a shared, reference-counted body.
class fed_t
{
public:
    class const_iterator;

    // ---- Lifetime -----------------------------------------------------------------------

    /// The empty federation of dimension dim.
    explicit fed_t(cindex_t dim = 1) : ifed(FedBody::create(dim)) {}
    /// The federation {zone}; an empty zone gives the empty federation of its dimension.
    explicit fed_t(const dbm_t& zone);
    /// The federation {copy of m}, m closed and non-empty of dimension dim.
    fed_t(const raw_t* m, cindex_t dim);
    /// Takes over body (with the reference it carries).
    explicit fed_t(FedBody* body) : ifed(body) {}
    /// Shares other's body.
    fed_t(const fed_t& other) : ifed(other.ifed) { ++ifed->refCount; }
    /// Releases the body.
    ~fed_t() { releaseBody(ifed); }
    /// Shares other's body and releases the former one.
    fed_t& operator=(const fed_t& other);

    // ---- Plain accessors ----------------------------------------------------------------

    /// Dimension of every zone.
    cindex_t getDimension() const { return ifed->dim; }
    /// Number of zones.
    size_t size() const { return ifed->count; }
    /// True when there is no zone.
    bool isEmpty() const { return ifed->head == nullptr; }
    /// Reference count of the body.
    int32_t getRefCount() const { return ifed->refCount; }
    /// True when both handles share one body.
    bool sameAs(const fed_t& other) const { return ifed == other.ifed; }
    /// The body, for callers that walk the list or, after setMutable, unlink a node in
    /// place (*link = node->next, then FedNode::release(node, body)).
    FedBody* getBody() { return ifed; }
    /// The body, read-only.
    const FedBody* getBody() const { return ifed; }
    /// The first zone.
    const_iterator begin() const;
    /// Past the last zone.
    const_iterator end() const;
    /// Order-independent hash of the zones, chained from seed.
    uint32_t hash(uint32_t seed = 0) const { return ifed->hash(seed); }

    // ---- Copy-on-write and list upkeep ---------------------------------------------------

    /// Gives the handle a private body (a shared body's list is copied in reverse order).
    void setMutable();
    /// Puts node (whose zone the caller set) at the front; count + 1.
    void prependNode(FedNode* node);
    /// Moves other's zones behind this list; other is left empty.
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
    /// Maximal-constant extrapolation, one bound per clock.
    void extrapolateMaxBounds(const int32_t* max);
    /// Diagonal maximal-constant extrapolation.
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
    /// Splits on the diagonal constraints [begin, end), extrapolates with bounds, reduces.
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

    static void releaseBody(FedBody* body)
    {
        if (--body->refCount == 0)
            FedBody::destroy(body);
    }
    void replaceBody(FedBody* body);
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
    const dbm_t& operator*() const { return node->dbm; }
    /// The zone at the iterator.
    const dbm_t* operator->() const { return &node->dbm; }
    /// Steps to the next zone.
    const_iterator& operator++()
    {
        node = node->next;
        return *this;
    }
    /// True at the same node.
    bool operator==(const const_iterator& other) const { return node == other.node; }
    /// True at different nodes.
    bool operator!=(const const_iterator& other) const { return node != other.node; }

private:
    const FedNode* node;
};

inline fed_t::const_iterator fed_t::begin() const { return const_iterator(ifed->head); }
inline fed_t::const_iterator fed_t::end() const { return const_iterator(nullptr); }

/// a minus b (both of dimension dim) as disjoint zones.
fed_t rawMinusRaw(const raw_t* a, const raw_t* b, cindex_t dim);

/// The shared zone of dimension 1 (the single bound x_0 - x_0 <= 0), interned at start-up.
const dbm_t& unitZone();

/// The merge condition of the reduction (true by default).
extern bool mergeFlag;

}  // namespace dbm

#endif
