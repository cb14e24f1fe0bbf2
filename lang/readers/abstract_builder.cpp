// The defaults of the builder base: the current source range, and a refusal for every
// operation that a builder does not answer itself.

#include "lang/readers/abstract_builder.h"

#include "lang/readers/not_supported_exception.h"

namespace VELK {

void AbstractBuilder::setPosition(int start, int end)
{
    position.start = start;
    position.end = end;
}

bool AbstractBuilder::isType(const char*) { return false; }

void AbstractBuilder::done() {}

// One refusal per REFUSE row of builder_operations.def; they ignore their parameters.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define QUORVA_BUILDER_OP_PURE(RESULT, NAME, PARAMETERS, MESSAGE)
#define QUORVA_BUILDER_OP_CUSTOM(RESULT, NAME, PARAMETERS, MESSAGE)
#define QUORVA_BUILDER_OP_REFUSE(RESULT, NAME, PARAMETERS, MESSAGE)                                          \
    RESULT AbstractBuilder::NAME PARAMETERS { throw NotSupportedException(MESSAGE); }
#define QUORVA_BUILDER_OP(DEFAULT, RESULT, NAME, PARAMETERS, MESSAGE)                                        \
    QUORVA_BUILDER_OP_##DEFAULT(RESULT, NAME, PARAMETERS, MESSAGE)
#include "lang/readers/builder_operations.def"
#undef QUORVA_BUILDER_OP_PURE
#undef QUORVA_BUILDER_OP_CUSTOM
#undef QUORVA_BUILDER_OP_REFUSE
#pragma GCC diagnostic pop

}  // namespace VELK
