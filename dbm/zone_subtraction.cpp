// Zone subtraction: a zone minus a convex zone as pairwise disjoint zones, cut along the
// constraints of the subtrahend's minimal graph that really cut the minuend.
#include <cstdint>
#include <utility>

#include "dbm/bits.h"
#include "dbm/fed_internal.h"
#include "dbm/scratch.h"

namespace dbm {

namespace {

// Candidate arrays stay on the stack up to this many cuts.
constexpr size_t stackCandidates = 256;

// Scores of the cut order: the best possible (an infinite entry of the minuend), the worst
// (a cut that a path through a third clock makes redundant) and the start of a pass.
constexpr int64_t scoreInfiniteEntry = -2147483646;
constexpr int64_t scoreRedundant = 2147483646;
constexpr int64_t scoreNone = 2147483647;

uint32_t candidateRow(uint32_t c) { return c & 0xffff; }
uint32_t candidateColumn(uint32_t c) { return c >> 16; }

// The minimal graph of s without the lower bounds x_j >= 0; returns its size.
uint32_t strippedGraph(const raw_t* s, cindex_t dim, uint32_t* bits)
{
    uint32_t count = dbm_minimalGraph(s, dim, bits);
    return dbm_stripZeroLowerBounds(s, dim, bits, count);
}

// Keeps in cand the graph constraints (i, j) with s[i][j] < m[i][j]; returns their number.
uint32_t collectCuts(const raw_t* m, const raw_t* s, cindex_t dim, const uint32_t* graph, uint32_t count,
                     uint32_t* cand)
{
    uint32_t kept = 0;
    size_t words = detail::matrixBitWords(dim);
    for (size_t word = 0; word < words && count > 0; ++word) {
        for (uint32_t w = graph[word]; w != 0; w &= w - 1) {
            size_t k = word * 32 + size_t(__builtin_ctz(w));
            cindex_t i = cindex_t(k / dim), j = cindex_t(k % dim);
            if (s[k] < m[k]) cand[kept++] = (j << 16) | i;
            if (--count == 0) break;
        }
    }
    return kept;
}

// The order score of cutting m by s[i][j] = c; lower is cut first.
int64_t cutScore(const raw_t* m, const raw_t* s, cindex_t dim, cindex_t i, cindex_t j)
{
    raw_t mij = m[i * dim + j];
    if (mij == rawInfinity) return scoreInfiniteEntry;
    int64_t c = s[i * dim + j] | 1;
    for (cindex_t k = 0; k < dim; ++k) {
        if (k == i || k == j) continue;
        raw_t mik = m[i * dim + k], skj = s[k * dim + j];
        if (rawIsFinite(mik) && rawIsFinite(skj) && c - (int64_t(mik | 1) + (skj | 1)) >= 0)
            return scoreRedundant;
        raw_t sik = s[i * dim + k], mkj = m[k * dim + j];
        if (rawIsFinite(sik) && rawIsFinite(mkj) && c - (int64_t(sik | 1) + (mkj | 1)) >= 0)
            return scoreRedundant;
    }
    return c - mij;
}

// Pushes node in front of list.
FedNode* push(FedNode* node, FedNode* list)
{
    node->next = list;
    return node;
}

}  // namespace

std::pair<uint32_t, FedNode*> FedNode::subtract(FedNode* node, const raw_t* s, cindex_t dim,
                                                const uint32_t* graph, uint32_t count)
{
    ScratchArray<uint32_t, stackCandidates> cand(count);
    uint32_t n = collectCuts(node->dbm.getMatrix(), s, dim, graph, count, cand.data());
    if (n == 0) {
        release(node, nullptr);
        return {0, nullptr};
    }
    FedNode* pieces = nullptr;
    uint32_t made = 0;
    try {
        for (;;) {
            // One pass: drop the cuts the tightened minuend already satisfies, stop when the
            // minuend misses s entirely, and choose the best-scored remaining cut.
            const raw_t* m = node->dbm.getMatrix();
            int64_t best = scoreNone;
            uint32_t chosen = 0;
            uint32_t k = 0;
            while (k < n) {
                cindex_t i = candidateRow(cand[k]), j = candidateColumn(cand[k]);
                raw_t c = s[i * dim + j];
                if (rawNegate(c) >= m[j * dim + i]) return {made + 1, push(node, pieces)};
                if (c >= m[i * dim + j]) {
                    cand[k] = cand[--n];
                    if (n == 0) {
                        release(node, nullptr);
                        return {made, pieces};
                    }
                    continue;
                }
                if (best > scoreInfiniteEntry) {
                    int64_t score = cutScore(m, s, dim, i, j);
                    if (score < best) {
                        best = score;
                        chosen = k;
                    }
                }
                ++k;
            }
            cindex_t i = candidateRow(cand[chosen]), j = candidateColumn(cand[chosen]);
            raw_t c = s[i * dim + j];
            cand[chosen] = cand[--n];
            if (n == 0) {
                // The last cut: the minuend itself becomes the part outside s.
                raw_t* w = node->dbm.makeUnique();
                w[j * dim + i] = rawNegate(c);
                dbm_closeConstraint(w, dim, j, i);
                return {made + 1, push(node, pieces)};
            }
            FedNode* piece = create(pieces);
            pieces = piece;
            piece->dbm = dbm_t(m, dim);
            raw_t* p = piece->dbm.makeUnique();
            p[j * dim + i] = rawNegate(c);
            dbm_closeConstraint(p, dim, j, i);
            ++made;
            raw_t* w = node->dbm.makeUnique();
            w[i * dim + j] = c;
            dbm_closeConstraint(w, dim, i, j);
        }
    } catch (...) {
        releaseList(pieces);
        release(node, nullptr);
        throw;
    }
}

fed_t dbm_t::minusRaw(const raw_t* b) const
{
    cindex_t dim = getDimension();
    if (isEmpty() || dim <= 1) return fed_t(dim);
    // The pairwise test suffices: a zone that misses b through a longer cycle comes back whole
    // from the cuts, as pieces whose union is the zone.
    if (!dbm_pairwiseIntersects(getMatrix(), b, dim)) return fed_t(*this);
    BitMatrixScratch bits(detail::matrixBitWords(dim));
    uint32_t count = strippedGraph(b, dim, bits.data());
    if (count == 0) return fed_t(dim);
    FedNode* node = FedNode::create(nullptr);
    node->dbm = *this;
    std::pair<uint32_t, FedNode*> pieces = FedNode::subtract(node, b, dim, bits.data(), count);
    return FedAccess::adopt(FedBody::create(dim, pieces.first, pieces.second));
}

fed_t dbm_t::minus(const dbm_t& other) const
{
    QUORVA_DBM_REQUIRE(fits(other));
    if (other.isEmpty()) return fed_t(*this);
    return minusRaw(other.getMatrix());
}

fed_t rawMinusRaw(const raw_t* a, const raw_t* b, cindex_t dim)
{
    if (dim < 2) return fed_t(dim);
    dbm_t zone(a, dim);
    return zone.minusRaw(b);
}

void FedBody::subtractRaw(const raw_t* s, cindex_t n)
{
    FedNode* rest = head;
    head = nullptr;
    count = 0;
    if (n < 2) {
        FedNode::releaseList(rest);
        return;
    }
    BitMatrixScratch bits(detail::matrixBitWords(n));
    uint32_t cuts = 0;
    bool graphReady = false;
    // The result list: a stack body whose counts follow the pruning of its nodes.
    FedBody result{{0, nullptr, 1, n}};
    try {
        while (rest) {
            FedNode* node = rest;
            rest = rest->next;
            if (!dbm_pairwiseIntersects(node->dbm.getMatrix(), s, n)) {
                result.head = push(node, result.head);
                ++result.count;
                continue;
            }
            if (!graphReady) {
                cuts = strippedGraph(s, n, bits.data());
                graphReady = true;
                if (cuts == 0) {
                    FedNode::release(node, nullptr);
                    FedNode::releaseList(rest);
                    FedNode::releaseList(result.head);
                    return;
                }
            }
            std::pair<uint32_t, FedNode*> made = FedNode::subtract(node, s, n, bits.data(), cuts);
            FedBody pieces{{made.first, made.second, 1, n}};
            removeMutualInclusions(&result, &pieces);
            if (result.count <= pieces.count)
                result.head = FedNode::concat(result.head, pieces.head);
            else
                result.head = FedNode::concat(pieces.head, result.head);
            result.count += pieces.count;
        }
    } catch (...) {
        // Keep what was computed so far and the zones not yet visited, and stay consistent.
        head = FedNode::concat(result.head, rest);
        for (FedNode* node = head; node; node = node->next) ++count;
        throw;
    }
    head = result.head;
    count = result.count;
}

}  // namespace dbm
