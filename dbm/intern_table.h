// The intern table: hash-consing of equal DBM bodies into one.
#ifndef QUORVA_DBM_INTERN_TABLE_H
#define QUORVA_DBM_INTERN_TABLE_H

#include <cstddef>
#include <cstdint>

#include "dbm/pool_dbm.h"

namespace dbm {

/// The process-wide table of interned DBM bodies: equal matrices share one body.
namespace InternTable {
/// Interns body: returns the body the caller must hold from now on (an equal interned body,
/// whose count was raised and for which one reference to body was given up, or body itself).
DBMBody* intern(DBMBody* body);
/// Unlinks an interned body from its chain, lowers the entry count and clears its flag.
void unlink(DBMBody* body);
/// Number of interned bodies.
size_t entryCount();
/// Bucket count minus 1.
uint32_t mask();
/// True while the bucket array may still double.
bool growable();
/// Creates the empty bucket array when there is none yet.
void init();
/// Frees the bucket array (at exit); bodies still linked are left alone.
void shutdown();
/// True when body is linked in the chain of the bucket its stored hash bits select.
bool isFound(const DBMBody* body);
}  // namespace InternTable

}  // namespace dbm

#endif
