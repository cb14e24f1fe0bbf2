// The channel priority matrix: a square bit matrix over the channel indices (0 = no channel
// or the default level), closed transitively and checked for consistency and totality.
#ifndef QUORVA_RUNTIME_PRIORITY_MATRIX_H
#define QUORVA_RUNTIME_PRIORITY_MATRIX_H

#include <cstdint>
#include <string>
#include <vector>

#include "base/bit_string.h"

/// Bit (a, b) is bit a * n + b of one packed vector (bit k in word k / 32 at k % 32); set when
/// index a ranks above index b.
class PriorityMatrix
{
public:
    /// n * n clear bits.
    void resize(int n);
    /// The number of indices n.
    int size() const { return n; }
    /// Bit (a, b); a and b below size().
    bool test(int a, int b) const { return base::testBit(bits.data(), bitIndex(a, b)); }
    /// Sets bit (a, b) to value; a and b below size().
    void set(int a, int b, bool value = true);
    /// Transitive closure, intermediate index outermost.
    void close();
    /// The first pair, in row order, with both (a, b) and (b, a) set (a = b included); false
    /// when there is none.
    bool findInconsistency(int& a, int& b) const;
    /// True when the closed order splits the indices into levels in which every two indices
    /// of different levels are related.
    bool isTotal() const;
    /// The packed words.
    const std::vector<uint32_t>& words() const { return bits; }

private:
    size_t bitIndex(int a, int b) const
    {
        return static_cast<size_t>(a) * static_cast<size_t>(n) + static_cast<size_t>(b);
    }

    int n = 0;
    std::vector<uint32_t> bits;
};

#endif
