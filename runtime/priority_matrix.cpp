// The channel priority matrix: closure, consistency and levels.
#include "runtime/priority_matrix.h"

void PriorityMatrix::resize(int indices)
{
    n = indices;
    bits.assign(base::bitWords(static_cast<size_t>(n) * static_cast<size_t>(n)), 0u);
}

void PriorityMatrix::set(int a, int b, bool value)
{
    if (value) {
        base::setBit(bits.data(), bitIndex(a, b));
    } else {
        base::clearBit(bits.data(), bitIndex(a, b));
    }
}

void PriorityMatrix::close()
{
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) {
            if (!test(i, k)) continue;
            for (int j = 0; j < n; ++j)
                if (test(k, j)) set(i, j);
        }
}

bool PriorityMatrix::findInconsistency(int& a, int& b) const
{
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            if (test(x, y) && test(y, x)) {
                a = x;
                b = y;
                return true;
            }
    return false;
}

bool PriorityMatrix::isTotal() const
{
    std::vector<int> level(static_cast<size_t>(n), 0);
    for (int p = 0; p + 1 < n; ++p)
        for (int q = p + 1; q < n; ++q)
            if (level[q] == level[p] && (test(p, q) || test(q, p))) level[q] = p + 1;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            if (level[a] != level[b] && !test(a, b) && !test(b, a)) return false;
    return true;
}
