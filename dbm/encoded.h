// Encoded zones: the compact word arrays in which the state storage keeps zones.
//
// An encoded zone describes one closed, non-empty DBM. Its first word is a header: bits 0-15
// the dimension, bit 16 16-bit values, bit 17 constraints placed by index couples, bit 18
// minimal-graph form, bits 19-20 the couple size code, bit 21 count in word 1, bits 22-31 the
// count. Bits 16-18 form the encoding type: 0/1 full copy (32/16-bit values), 4/5 minimal graph
// with a bit matrix, 6/7 minimal graph with index couples; types 2 and 3 are invalid. The
// header word 1 is the zone of dimension 1, and dim | 0x60000 the initial zone of dimension dim.
//
// Every DBM passed in must be closed and non-empty, and its dimension must match the encoded
// zone's where stated. The reading operations end the process (status 2, message on standard
// error) on an encoded zone of an invalid type.
#ifndef QUORVA_DBM_ENCODED_H
#define QUORVA_DBM_ENCODED_H

#include "base/data_allocator.h"
#include "dbm/constraints.h"

#include <cstddef>
#include <cstdint>

// ---- Header -------------------------------------------------------------------------------

/// Dimension of an encoded zone (low 16 bits of its header).
cindex_t dbm_encodedDimension(const uint32_t* encoded);

/// Number of 32-bit words of an encoded zone, read from its header (and count word).
size_t dbm_encodedSize(const uint32_t* encoded);

/// Kind code of an encoded zone: 0 header word 1; 1 full copy, 2 bit-matrix graph, 3 couple
/// graph, with 3 added for 16-bit values; 7 invalid.
uint32_t dbm_encodedKind(const uint32_t* encoded);

// ---- Writing ------------------------------------------------------------------------------

/// Encodes the closed, non-empty dbm as a full copy or, with useGraph, as the smaller of its
/// minimal-graph forms and the full copy; 16-bit values when allow16 is set and every finite
/// entry fits. Requests exactly reserved + encoded size words from alloc(words, data), once,
/// never calls release, and returns the block: reserved untouched words, then the encoded zone.
uint32_t* dbm_writeEncoded(const raw_t* dbm, cindex_t dim, bool useGraph, bool allow16, void* data,
                           base::allocateWords_f alloc, base::releaseWords_f release, uint32_t reserved);

/// Graph form of dbm_writeEncoded for a caller that holds the minimal graph of dbm (bits and
/// count as dbm_minimalGraph gives them, possibly stripped already). Strips bits in place.
uint32_t* dbm_writeEncodedWithGraph(const raw_t* dbm, cindex_t dim, uint32_t* bits, uint32_t count,
                                    bool allow16, void* data, base::allocateWords_f alloc,
                                    base::releaseWords_f release, uint32_t reserved);

// ---- Reading ------------------------------------------------------------------------------

/// Decodes encoded into dst (room for dim * dim entries), closed; returns the dimension.
cindex_t dbm_readEncoded(raw_t* dst, const uint32_t* encoded);

/// Writes the minimal graph of the encoded zone into bits ((dim*dim + 31) / 32 words), unstripped,
/// and returns its count. Decodes the zone into dst too unless alreadyRead, in which case dst
/// must already hold it.
uint32_t dbm_readEncodedWithGraph(uint32_t* bits, const uint32_t* encoded, bool alreadyRead, raw_t* dst);

/// True when the encoded zone contains the valuation with every clock 0.
bool dbm_encodedHasZero(const uint32_t* encoded);

// ---- Comparing ----------------------------------------------------------------------------

/// True when dbm equals the encoded zone. bits and *countRef hold the minimal graph of dbm
/// (stripped or not); comparing against a graph form strips it in place and stores the
/// stripped count through countRef, so it is stripped once for many comparisons.
bool dbm_isEqualToEncodedWithGraph(const raw_t* dbm, cindex_t dim, uint32_t* bits, uint32_t* countRef,
                                   const uint32_t* encoded);

/// True when dbm equals the encoded zone.
bool dbm_isEqualToEncoded(const raw_t* dbm, cindex_t dim, const uint32_t* encoded);

/// True when dbm equals the encoded zone, decoding graph forms into buffer (dim * dim entries).
/// The encoded zone must have dimension dim >= 2 and not be a one-word header.
bool dbm_isEqualToEncodedByDecoding(const raw_t* dbm, cindex_t dim, const uint32_t* encoded, raw_t* buffer);

/// Relation of dbm to the encoded zone. With a buffer (dim * dim entries) the result is exact;
/// without one (null) it is Subset when dbm is included, Different otherwise. The buffer is
/// written only when the stored form cannot decide; it then holds the decoded zone.
dbm::Relation dbm_relationWithEncoded(const raw_t* dbm, cindex_t dim, const uint32_t* encoded, raw_t* buffer);

/// As dbm_relationWithEncoded, but a graph form found including dbm answers Subset without
/// decoding, so Equal is never reported for graph forms.
dbm::Relation dbm_fastRelationWithEncoded(const raw_t* dbm, cindex_t dim, const uint32_t* encoded,
                                          raw_t* buffer);

// ---- Combining ----------------------------------------------------------------------------

/// dbm becomes the convex union (element-wise maximum) of dbm and the encoded zone of the same
/// dimension; buffer (dim * dim entries) is scratch for decoding graph forms.
void dbm_convexUnionWithEncoded(raw_t* dbm, cindex_t dim, const uint32_t* encoded, raw_t* buffer);

#endif
