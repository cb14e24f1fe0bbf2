// The callback interface through which the parser and the XML reader report what they read.

#ifndef QUORVA_LANG_READERS_PARSER_BUILDER_H
#define QUORVA_LANG_READERS_PARSER_BUILDER_H

#include <string>

namespace VELK {

/// The callbacks through which the model-language parser and the XML reader report every
/// construct they read, bottom-up and in source order. The order of the operations is part
/// of the interface: every implementation follows it.
class ParserBuilder
{
public:
    /// Prefix codes passed to the type operations.
    enum Prefix
    {
        PREFIX_NONE = 0,
        PREFIX_CONST = 1,
        PREFIX_URGENT = 2,
        PREFIX_BROADCAST = 4,
        PREFIX_URGENT_BROADCAST = 6,
        PREFIX_META = 8
    };

    /// Releases everything the builder holds.
    virtual ~ParserBuilder() = default;

    // The operations, in the order of the interface, each with what it means: one list in
    // builder_operations.def, which also gives AbstractBuilder its defaults.
#define QUORVA_BUILDER_OP(DEFAULT, RESULT, NAME, PARAMETERS, MESSAGE) virtual RESULT NAME PARAMETERS = 0;
#include "lang/readers/builder_operations.def"

    /// Formats the arguments printf-style, keeps at most 255 characters and reports the result
    /// through handleError. Pass complete messages as the argument of "%s", never as format.
    void handleErrorf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

}  // namespace VELK

#endif
