// Start-up and shutdown of the zone library: pools, intern table and the unit zone.
#include <new>

#include "dbm/fed_internal.h"
#include "dbm/intern_table.h"
#include "dbm/pool_fed.h"

namespace dbm {

bool mergeFlag = true;

namespace {
constexpr size_t bodiesPerChunk = 200;
constexpr size_t nodesPerChunk = 600;

// Constant-initialised, so they are usable before any dynamic initialisation runs.
ChunkPool bodyPool(sizeof(FedBody), bodiesPerChunk);
ChunkPool nodePool(sizeof(FedNode), nodesPerChunk);

int guardCount = 0;
bool unitBuilt = false;
alignas(dbm_t) unsigned char unitStorage[sizeof(dbm_t)];

dbm_t* unitHandle() { return std::launder(reinterpret_cast<dbm_t*>(unitStorage)); }

void buildUnitZone()
{
    raw_t zero = 1;  // x_0 - x_0 <= 0
    dbm_t* unit = new (unitStorage) dbm_t(&zero, 1);
    unit->intern();
    unitBuilt = true;
}

void shutdownLibrary()
{
    nodePool.freeChunks();
    bodyPool.freeChunks();
    if (unitBuilt) {
        unitHandle()->~dbm_t();
        unitBuilt = false;
    }
    DBMPool::shutdown();
    InternTable::shutdown();
}
}  // namespace

namespace FedPool {
ChunkPool& bodies() { return bodyPool; }
ChunkPool& nodes() { return nodePool; }
}  // namespace FedPool

void initLibrary()
{
    if (unitBuilt) return;
    InternTable::init();
    DBMPool::init();
    buildUnitZone();
}

const dbm_t& unitZone()
{
    initLibrary();
    return *unitHandle();
}

LibraryGuard::LibraryGuard()
{
    if (guardCount++ == 0) initLibrary();
}

LibraryGuard::~LibraryGuard()
{
    if (--guardCount == 0) shutdownLibrary();
}

}  // namespace dbm
