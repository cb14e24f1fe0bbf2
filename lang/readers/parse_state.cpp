/*
 * A function-local static holds the single shared parse state, built on first use.
 */
#include "lang/readers/parse_state.h"

namespace VELK {

ParseState& parseState()
{
    static ParseState state;
    return state;
}

}  // namespace VELK
