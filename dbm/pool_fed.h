// The chunk pools of federation bodies and list nodes.
#ifndef QUORVA_DBM_POOL_FED_H
#define QUORVA_DBM_POOL_FED_H

#include "dbm/pool_chunk.h"

namespace dbm {

/// The chunk pools of federation bodies (200 per chunk) and list nodes (600 per chunk).
namespace FedPool {
/// The pool of federation bodies.
ChunkPool& bodies();
/// The pool of list nodes.
ChunkPool& nodes();
}  // namespace FedPool

}  // namespace dbm

#endif
