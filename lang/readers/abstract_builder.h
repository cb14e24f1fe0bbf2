// The base of every builder: the current source range and the refusing defaults.

#ifndef QUORVA_LANG_READERS_ABSTRACT_BUILDER_H
#define QUORVA_LANG_READERS_ABSTRACT_BUILDER_H

#include "lang/readers/parser_builder.h"
#include "lang/readers/source_range.h"

namespace VELK {

/// The base of every builder: holds the current source range and refuses every operation it
/// is not given with a NotSupportedException naming the operation. addPosition, handleError
/// and handleWarning have no default.
class AbstractBuilder : public ParserBuilder
{
public:
    /// Stores the range that later errors and nodes take.
    void setPosition(int start, int end) override;
    /// No name is a type name here.
    bool isType(const char* name) override;
    /// Does nothing.
    void done() override;

    // Every operation that builder_operations.def marks REFUSE throws NotSupportedException
    // with the message given there.
#define QUORVA_BUILDER_OP_PURE(RESULT, NAME, PARAMETERS)
#define QUORVA_BUILDER_OP_CUSTOM(RESULT, NAME, PARAMETERS)
#define QUORVA_BUILDER_OP_REFUSE(RESULT, NAME, PARAMETERS) RESULT NAME PARAMETERS override;
#define QUORVA_BUILDER_OP(DEFAULT, RESULT, NAME, PARAMETERS, MESSAGE)                                        \
    QUORVA_BUILDER_OP_##DEFAULT(RESULT, NAME, PARAMETERS)
#include "lang/readers/builder_operations.def"
#undef QUORVA_BUILDER_OP_PURE
#undef QUORVA_BUILDER_OP_CUSTOM
#undef QUORVA_BUILDER_OP_REFUSE

protected:
    /// The current source range; (0, -1) until the first setPosition.
    SourceRange position{0, -1};
};

}  // namespace VELK

#endif
