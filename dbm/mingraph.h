// Minimal constraint graph of a closed, non-empty DBM.
//
// The graph is a dim x dim bit matrix in 32-bit words: entry (i, j) is bit i*dim + j, least
// significant bit first, in word (i*dim + j) / 32. Its closure gives back the zone, and no
// smaller set of entries does. Every function returns the number of set bits.
#ifndef QUORVA_DBM_MINGRAPH_H
#define QUORVA_DBM_MINGRAPH_H

#include "dbm/constraints.h"

/// Writes the minimal graph of the closed, non-empty dbm into bits ((dim*dim + 31) / 32 words,
/// only the first for dim < 3) and returns its size.
uint32_t dbm_minimalGraph(const raw_t* dbm, cindex_t dim, uint32_t* bits);

/// Clears the row-0 bits of a graph of dbm whose bound is "<= 0" (x_j >= 0, implied for every
/// clock) and returns the reduced count; bits is changed in place.
uint32_t dbm_stripZeroLowerBounds(const raw_t* dbm, cindex_t dim, uint32_t* bits, uint32_t count);

/// Inverse of dbm_stripZeroLowerBounds on a stripped minimal graph of dbm: sets again the row-0
/// bits of the minimal graph whose bound is "<= 0" and returns the new count.
uint32_t dbm_restoreZeroLowerBounds(uint32_t* bits, const raw_t* dbm, cindex_t dim, uint32_t count);

#endif
