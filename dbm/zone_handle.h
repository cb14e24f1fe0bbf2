// The zone handle: a one-word, copy-on-write handle to one zone (one DBM).
#ifndef QUORVA_DBM_ZONE_HANDLE_H
#define QUORVA_DBM_ZONE_HANDLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbm/checks.h"
#include "dbm/clock_namer.h"
#include "dbm/constraints.h"
#include "dbm/dbm.h"
#include "dbm/library.h"
#include "dbm/pool_dbm.h"

namespace dbm {

class fed_t;
struct FedAccess;
struct FedBody;
struct FedNode;

/// A one-word, copy-on-write handle to one zone: the empty zone of a dimension, or a shared,
/// reference-counted DBM body that is copied before it is changed. A non-empty handle's
/// matrix is always closed and non-empty.
///
/// Preconditions, checked in debug and sanitizer builds (dbm/checks.h): clock indexes lie
/// below the dimension; a dimension passed with a matrix or valuation is the zone's own when
/// the zone is non-empty; two non-empty operands have one dimension unless a result says
/// Different; the zone operations below need a non-empty handle unless stated.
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
    raw_t operator()(cindex_t i, cindex_t j) const
    {
        QUORVA_DBM_REQUIRE(!isEmpty() && hasClocks(i, j));
        return body()->matrix()[i * body()->dim() + j];
    }
    /// The read-only matrix; the handle must be non-empty.
    const raw_t* getMatrix() const
    {
        QUORVA_DBM_REQUIRE(!isEmpty());
        return body()->matrix();
    }
    /// The reference count of the body (0 for the empty zone).
    int32_t getRefCount() const { return isEmpty() ? 0 : body()->refCount; }
    /// True when the body is linked in the intern table.
    bool isInterned() const { return !isEmpty() && body()->isInterned(); }
    /// True when both handles hold the very same word (same body, or same empty form).
    bool sameAs(const dbm_t& other) const { return idbm == other.idbm; }

    // ---- Whole-zone assignment and copying ------------------------------------------------

    /// Makes the zone equal to the closed, non-empty matrix m of dimension n.
    void copyFrom(const raw_t* m, cindex_t n);
    /// Copies the n * n matrix into buf (n the zone's dimension); an empty zone writes -1 into
    /// buf[0] only.
    void copyTo(raw_t* buf, cindex_t n) const;
    /// Every clock at least 0, nothing else.
    void setInit();
    /// Every clock equal to 0.
    void setZero();
    /// Rebuilds the zone over newDim clocks; table[i] (i from 1) is the old clock of new clock
    /// i, or -1 for a new, free clock.
    void remapClocks(const int32_t* table, cindex_t newDim);
    /// Moves the zone from clock set oldBits (the zone's clocks, clock 0 among them) to newBits
    /// (nWords words each, clock 0 set); fills table with the new index of every clock of
    /// newBits. Nothing when nWords is 0 or the sets are equal.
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
    /// x_k := v; k >= 1.
    void updateValue(cindex_t k, int32_t v);
    /// Removes every lower bound of every clock.
    void freeAllLower();
    /// Removes every upper bound of every clock.
    void freeAllUpper();
    /// Removes every upper bound of clock k >= 1.
    void freeUpper(cindex_t k);
    /// Removes every lower bound of clock k >= 1.
    void freeLower(cindex_t k);
    /// Leaves clock k >= 1 unconstrained except x_k >= 0.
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
    /// Convex union with the matrix m of the zone's dimension; an empty zone becomes a copy of m.
    void convexUnionRaw(const raw_t* m);
    /// Convex union with other; an empty zone shares other's body. Accepts empty zones.
    void convexUnion(const dbm_t& other);
    /// Convex union with every zone of fed; an empty zone takes fed's first zone.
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
    /// Accepts an empty zone.
    bool zeroAllExcept(cindex_t c);
    /// Intersects with m of dimension n; true when the result is exactly m (the caller then
    /// makes the handle equal to m).
    bool intersectCore(const raw_t* m, cindex_t n);
    /// Intersects with the matrix m of the zone's dimension; nothing on an empty zone.
    void intersectRaw(const raw_t* m);
    /// Intersects with other; sharing other's body when other is the smaller one. Accepts
    /// empty zones.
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
        if (!isEmpty()) body()->retain();
    }
    void releaseBody() const
    {
        if (!isEmpty()) DBMBody::release(body());
    }
    /// Releases the body and becomes the empty zone of the same dimension.
    void setEmptyKeepDim();
    /// Makes the body private (copy of a shared one, interned one unlinked); its matrix.
    raw_t* makeUnique();
    /// The shape of most zone operations: nothing on an empty zone; a shared body for which
    /// unchanged(matrix, dim) holds stays shared; otherwise apply(private matrix, dim).
    template <typename Unchanged, typename Apply>
    void modify(Unchanged unchanged, Apply apply);
    /// A matrix to write a whole new zone of this dimension into.
    raw_t* prepareOverwrite();
    /// Releases the body and holds a new copy of m.
    void adoptCopy(const raw_t* m, cindex_t n);
    /// Releases the body and shares the unit zone.
    void shareUnit();
    bool isShared() const { return body()->refCount > 1; }

    /// Precondition helpers of the checks (dbm/checks.h).
    bool hasClocks(cindex_t i, cindex_t j) const { return i < getDimension() && j < getDimension(); }
    /// A clock other than the reference clock.
    bool hasProperClock(cindex_t k) const { return k >= 1 && k < getDimension(); }
    /// True when either handle is empty or both have one dimension.
    bool fits(const dbm_t& other) const
    {
        return isEmpty() || other.isEmpty() || getDimension() == other.getDimension();
    }

    uintptr_t idbm;
};

/// The shared zone of dimension 1 (the single bound x_0 - x_0 <= 0), interned at start-up.
const dbm_t& unitZone();

}  // namespace dbm

#endif
