// Text output of raw bounds, constraints, matrices, zones and federations.
//
// Every printer writes to a std::ostream and returns it; most have a second form that writes
// to a C stream, flushes it and returns it. A matrix prints as one row per line: the line
// prefix, each entry followed by a tab, then a backslash.
#ifndef QUORVA_DBM_PRINT_H
#define QUORVA_DBM_PRINT_H

#include "dbm/constraints.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>

namespace dbm {

class dbm_t;
class fed_t;

/// A node of a chain of matrices: the link to the next node (null at the end), followed
/// directly in memory by a dim x dim matrix.
struct MatrixListNode
{
    const MatrixListNode* next;

    /// The matrix that follows the node.
    const raw_t* matrix() const { return reinterpret_cast<const raw_t*>(this + 1); }
};

// ---- Settings -----------------------------------------------------------------------------

/// Sets the prefix written before every matrix row (null means none); returns the prefix now
/// in force, valid until the next call.
const char* setPrintPrefix(const char* prefix);

/// Turns the bracketed federation form on (value non-zero) or off (0); returns value.
int setBracketedFormat(int value);

// ---- Bounds and constraints ---------------------------------------------------------------

/// The raw bound as "<=" or "<" and its value, "INF", "-INF" or "illegal".
std::ostream& printRawBound(std::ostream& out, raw_t bound);
FILE* printRawBound(FILE* out, raw_t bound);

/// "[" the n raw bounds separated by " " "]".
std::ostream& printRawBoundArray(std::ostream& out, const raw_t* bounds, size_t n);
FILE* printRawBoundArray(FILE* out, const raw_t* bounds, size_t n);

/// The bound value, "INF", "-INF" (also the no-bound marker) or "illegal".
std::ostream& printBound(std::ostream& out, int32_t value);
FILE* printBound(FILE* out, int32_t value);

/// "[" the n bound values separated by " " "]".
std::ostream& printBoundArray(std::ostream& out, const int32_t* values, size_t n);
FILE* printBoundArray(FILE* out, const int32_t* values, size_t n);

/// The constraint as x<i>-x<j> and its raw bound, e.g. x1-x2<=3.
std::ostream& printConstraint(std::ostream& out, const ClockConstraint& constraint);

/// The n constraints as (i)-(j) and the raw bound, separated by " ".
std::ostream& printConstraints(std::ostream& out, const ClockConstraint* constraints, size_t n);
FILE* printConstraints(FILE* out, const ClockConstraint* constraints, size_t n);

// ---- Matrices, zones and federations -----------------------------------------------------

/// The rows of the matrix; nothing for a null matrix or dimension 0.
std::ostream& printMatrix(std::ostream& out, const raw_t* matrix, cindex_t dim);
FILE* printMatrix(FILE* out, const raw_t* matrix, cindex_t dim);

/// The rows of the zone's matrix; nothing for an empty zone or dimension 0.
std::ostream& printDBM(std::ostream& out, const dbm_t& zone);

/// "{\n", the rows of each matrix of the chain with "\n" between two, "}\n".
std::ostream& printMatrixList(std::ostream& out, const MatrixListNode* list, cindex_t dim);
FILE* printMatrixList(FILE* out, const MatrixListNode* list, cindex_t dim);

/// The federation: its size, dimension and the rows of each zone, plain or bracketed.
std::ostream& printFederation(std::ostream& out, const fed_t& fed);

/// Both matrices, one after the other, with the entries that differ in red.
std::ostream& printDiff(std::ostream& out, const raw_t* a, const raw_t* b, cindex_t dim);
FILE* printDiff(FILE* out, const raw_t* a, const raw_t* b, cindex_t dim);

/// The matrix against its closure (entries the closure tightens in red), with a warning when
/// the closure is empty.
std::ostream& printChecked(std::ostream& out, const raw_t* matrix, cindex_t dim);
FILE* printChecked(FILE* out, const raw_t* matrix, cindex_t dim);

}  // namespace dbm

#endif
