// Delay and inverse delay, also with stopped clocks.
#include "dbm/closure_steps.h"
#include "dbm/dbm.h"

using namespace dbm;
using namespace dbm::detail;

void dbm_up(raw_t* dbm, cindex_t dim)
{
    for (cindex_t i = 1; i < dim; ++i) dbm[i * dim] = rawInfinity;
}

void dbm_down(raw_t* dbm, cindex_t dim, cindex_t first)
{
    for (cindex_t c = first; c < dim; ++c) {
        raw_t& lower = dbm[c];
        // x_c >= 0 only: nothing can lower it further.
        if (lower > 0) continue;
        lower = rawLessEqualZero;
        for (cindex_t j = 1; j < dim; ++j)
            if (dbm[j * dim + c] < lower) lower = dbm[j * dim + c];
    }
}

void dbm_upStop(raw_t* dbm, cindex_t dim, const uint32_t* stopped)
{
    for (cindex_t i = 1; i < dim; ++i) {
        if (!testBit(stopped, i)) {
            dbm[i * dim] = rawInfinity;
            continue;
        }
        // Running clocks run away from the stopped clock i.
        for (cindex_t j = 1; j < dim; ++j)
            if (j != i && !testBit(stopped, j)) dbm[j * dim + i] = rawInfinity;
    }
}

void dbm_downStop(raw_t* dbm, cindex_t dim, const uint32_t* stopped)
{
    for (cindex_t i = 1; i < dim; ++i) {
        if (testBit(stopped, i)) continue;
        // Even a running clock already down to x_i >= 0 moves back against the stopped clocks,
        // so the relaxation below runs for every running clock.
        raw_t lower = rawLessEqualZero;
        for (cindex_t j = 1; j < dim; ++j)
            if (!testBit(stopped, j) && dbm[j * dim + i] < lower) lower = dbm[j * dim + i];
        dbm[i] = lower;
        for (cindex_t j = 1; j < dim; ++j) {
            if (!testBit(stopped, j)) continue;
            const raw_t upperJ = dbm[j * dim];
            dbm[j * dim + i] = rawIsFinite(upperJ) ? rawAdd(upperJ, lower) : rawInfinity;
        }
    }
}
