/*
 * Models zones independently for property tests, working on decoded Bound values instead of raw
 * integers: each matrix operation decodes entries, compares or adds them, and encodes the results
 * back. close relaxes every entry through every clock until a round changes nothing; isEmpty,
 * includes and intersects all reduce to it, on copies. Points hold clock values multiplied by
 * scale, so satisfies, contains, halfGrid and reachesAlongLine stay in integers. Generator draws
 * bounds, raw matrices and closed zones from one seeded engine, so a seed repeats a run.
 */
#include "point_oracle.h"

#include <sstream>

namespace oracle {

// A raw bound is 2 * value plus 1 when weak, so the low bit gives the kind; (r % 2 + 2) % 2 reads
// that bit correctly for negative r too. Examples: 7 is <=3, 0 is <0, and -5 is weak with (-5 - 1)
// / 2 = -3, so <=-3.
Bound decode(raw_t raw)
{
    if (raw == dbm::rawInfinity) return Bound{};
    const int64_t r = raw;
    const bool weak = (r % 2 + 2) % 2 == 1;
    return Bound{false, (r - (weak ? 1 : 0)) / 2, !weak};
}

raw_t encode(const Bound& b)
{
    if (b.infinite) return dbm::rawInfinity;
    return static_cast<raw_t>(b.value * 2 + (b.strict ? 0 : 1));
}

// Compares by value, then a strict bound beats a weak one of the same value. An infinite bound is
// never tighter, so two infinite bounds are not tighter either way.
bool tighter(const Bound& a, const Bound& b)
{
    if (a.infinite) return false;
    if (b.infinite) return true;
    if (a.value != b.value) return a.value < b.value;
    return a.strict && !b.strict;
}

Bound add(const Bound& a, const Bound& b)
{
    if (a.infinite || b.infinite) return Bound{};
    return Bound{false, a.value + b.value, a.strict || b.strict};
}

// Example: x_i - x_j <= 3 fails exactly where x_j - x_i < -3, so <=3 becomes <-3 and <3 becomes
// <=-3; the infinite flag is not read.
Bound negate(const Bound& b) { return Bound{false, -b.value, !b.strict}; }

// Row 0 bounds x_0 - x_j, so <=0 there (raw 1) keeps each clock at or above the reference clock;
// the diagonal is <=0 and every other entry is unbounded.
Matrix initial(cindex_t dim)
{
    Matrix m(dim * dim, dbm::rawInfinity);
    for (cindex_t j = 0; j < dim; ++j) m[j] = 1;
    for (cindex_t i = 0; i < dim; ++i) m[i * dim + i] = 1;
    return m;
}

namespace {

// True when the diagonal bound leaves no valuation (below "<= 0").
bool negativeDiagonal(const Matrix& m, cindex_t dim)
{
    const Bound zero{false, 0, false};
    for (cindex_t i = 0; i < dim; ++i)
        if (tighter(decode(m[i * dim + i]), zero)) return true;
    return false;
}

}  // namespace

// Each round tries every pair (i, j) through every k and writes improvements at once, so later
// pairs in the same round already see them. A round with no change is the fixpoint. A diagonal
// below <=0 means the zone is empty and returns false at once, leaving m partly tightened.
bool close(Matrix& m, cindex_t dim)
{
    // A negative cycle keeps lowering entries; within dim + 1 rounds some diagonal shows it.
    for (cindex_t round = 0; round <= dim + 1; ++round) {
        bool changed = false;
        for (cindex_t i = 0; i < dim; ++i)
            for (cindex_t j = 0; j < dim; ++j)
                for (cindex_t k = 0; k < dim; ++k) {
                    const Bound path = add(decode(m[i * dim + k]), decode(m[k * dim + j]));
                    if (tighter(path, decode(m[i * dim + j]))) {
                        m[i * dim + j] = encode(path);
                        changed = true;
                    }
                }
        if (negativeDiagonal(m, dim)) return false;
        if (!changed) return true;
    }
    return !negativeDiagonal(m, dim);
}

// Takes m by value, so closing never touches the caller's matrix.
bool isEmpty(Matrix m, cindex_t dim) { return !close(m, dim); }

Matrix meet(const Matrix& a, const Matrix& b)
{
    Matrix m(a.size());
    for (size_t k = 0; k < a.size(); ++k) m[k] = tighter(decode(b[k]), decode(a[k])) ? b[k] : a[k];
    return m;
}

// An empty inner lies in anything. Otherwise inner leaves outer only through a valuation that
// breaks some finite entry of outer, and that valuation exists exactly when a copy of inner,
// tightened by the negated entry, is non-empty. Example: outer x_1 <= 3 adds x_0 - x_1 < -3, that
// is x_1 > 3.
bool includes(const Matrix& outer, const Matrix& inner, cindex_t dim)
{
    if (isEmpty(inner, dim)) return true;
    for (cindex_t i = 0; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j) {
            const Bound b = decode(outer[i * dim + j]);
            if (b.infinite) continue;
            // A valuation of inner outside this constraint of outer?
            Matrix m = inner;
            const Bound outside = negate(b);
            if (tighter(outside, decode(m[j * dim + i]))) m[j * dim + i] = encode(outside);
            if (!isEmpty(m, dim)) return false;
        }
    return true;
}

bool intersects(const Matrix& a, const Matrix& b, cindex_t dim) { return !isEmpty(meet(a, b), dim); }

// Point values are in units of 1/scale, so the bound is scaled up instead of the difference scaled
// down. Example: x_1 = 1.5 is stored as 6; the bound <=1 gives limit 4, and 6 <= 4 fails.
bool satisfies(const Point& p, cindex_t i, cindex_t j, raw_t bound)
{
    const Bound b = decode(bound);
    if (b.infinite) return true;
    const int64_t difference = p[i] - p[j];
    const int64_t limit = b.value * scale;
    return b.strict ? difference < limit : difference <= limit;
}

bool contains(const raw_t* m, cindex_t dim, const Point& p)
{
    for (cindex_t i = 0; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j)
            if (!satisfies(p, i, j, m[i * dim + j])) return false;
    return true;
}

// Counts like an odometer over clocks 1 to dim - 1 and leaves clock 0 at 0. A clock at top wraps
// to 0 and carries into the next one; a carry past the last clock ends the walk. Steps are half a
// clock unit, so dim 2 with maxValue 1 yields 0, 2 and 4, that is 0, 0.5 and 1.
std::vector<Point> halfGrid(cindex_t dim, int maxValue)
{
    std::vector<Point> points;
    Point p(dim, 0);
    const int64_t step = scale / 2, top = maxValue * scale;
    while (true) {
        points.push_back(p);
        cindex_t k = 1;
        while (k < dim && p[k] == top) p[k++] = 0;
        if (k >= dim) return points;
        p[k] += step;
    }
}

bool reachesAlongLine(const raw_t* m, cindex_t dim, const Point& p, const std::vector<int>& direction)
{
    // Work with e = 2 * d * scale, so that every bound on e is an integer.
    Bound lowest{false, 0, false};  // e >= 0, stored as a bound on -e
    Bound highest{};                // bound on e
    for (cindex_t i = 0; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j) {
            const Bound b = decode(m[i * dim + j]);
            if (b.infinite) continue;
            // (p_i - p_j) + d * slope bounded by b.value: slope * e bounded by 2 * room.
            const int64_t slope = direction[i] - direction[j];
            const int64_t room = b.value * scale - (p[i] - p[j]);
            if (slope == 0) {
                if (b.strict ? room <= 0 : room < 0) return false;
                continue;
            }
            const int64_t magnitude = slope > 0 ? slope : -slope;
            // With direction entries of -1, 0 or 1, magnitude is 1 or 2, so 2 * room divides
            // exactly. A positive slope bounds e from above, and a negative one bounds -e.
            // Example: e <= 3 and -e <= -1 sum to <=2, which leaves values; e < 3 and -e <= -3 sum
            // to <0, which leaves none.
            const Bound onE{false, 2 * room / magnitude, b.strict};
            if (slope > 0) {
                if (tighter(onE, highest)) highest = onE;
            } else if (tighter(onE, lowest)) {
                lowest = onE;
            }
        }
    // Feasible when the bound on e and the bound on -e leave a value: their sum is >= "<= 0".
    return !tighter(add(highest, lowest), Bound{false, 0, false});
}

int Generator::uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

bool Generator::oneIn(int n) { return uniform(1, n) == 1; }

raw_t Generator::bound(int infiniteOneIn)
{
    if (oneIn(infiniteOneIn)) return dbm::rawInfinity;
    return encode(Bound{false, uniform(-maxConstant_, maxConstant_), oneIn(2)});
}

Matrix Generator::matrix(cindex_t dim)
{
    Matrix m(dim * dim);
    for (cindex_t i = 0; i < dim; ++i)
        for (cindex_t j = 0; j < dim; ++j) m[i * dim + j] = i == j ? 1 : bound(3);
    return m;
}

Matrix Generator::zone(cindex_t dim)
{
    while (true) {
        Matrix m = initial(dim);
        const int constraints = dim > 1 ? uniform(0, 2 * static_cast<int>(dim)) : 0;
        for (int c = 0; c < constraints; ++c) {
            const cindex_t i = static_cast<cindex_t>(uniform(0, static_cast<int>(dim) - 1));
            // Draws j from dim - 1 values and steps it past i, so i != j. Example: with i = 1,
            // draws 0 and 1 become j = 0 and j = 2.
            cindex_t j = static_cast<cindex_t>(uniform(0, static_cast<int>(dim) - 2));
            if (j >= i) ++j;
            const int value = uniform(-maxConstant_, maxConstant_);
            const bool equality = oneIn(4);
            const raw_t b = encode(Bound{false, value, !equality && oneIn(2)});
            if (tighter(decode(b), decode(m[i * dim + j]))) m[i * dim + j] = b;
            // Weak bounds in both directions pin x_i - x_j to value. Like every drawn bound, they
            // are written only where they are tighter.
            if (equality) {
                const raw_t opposite = encode(Bound{false, -value, false});
                if (tighter(decode(opposite), decode(m[j * dim + i]))) m[j * dim + i] = opposite;
            }
        }
        // Unsatisfiable draws are discarded, and the loop starts again from the initial zone, so
        // the zone returned is closed and non-empty.
        if (close(m, dim)) return m;
    }
}

std::string toString(const raw_t* m, cindex_t dim)
{
    std::ostringstream out;
    for (cindex_t i = 0; i < dim; ++i) {
        for (cindex_t j = 0; j < dim; ++j) {
            const Bound b = decode(m[i * dim + j]);
            out << (j ? " " : "");
            if (b.infinite)
                out << "<inf";
            else
                out << (b.strict ? "<" : "<=") << b.value;
        }
        out << '\n';
    }
    return out.str();
}

std::string toString(const Point& p)
{
    std::ostringstream out;
    out << '(';
    // Starts at index 1, which skips the reference clock, and divides by scale to show clock
    // units.
    for (size_t k = 1; k < p.size(); ++k) out << (k > 1 ? ", " : "") << double(p[k]) / scale;
    out << ')';
    return out.str();
}

}  // namespace oracle
