#ifndef QUORVA_LANG_READERS_SYNTAX_MASK_H
#define QUORVA_LANG_READERS_SYNTAX_MASK_H

namespace VELK {

/// Bits that select which words are keywords in a parse.
enum SyntaxMask
{
    SYNTAX_OLD = 1,            ///< old syntax
    SYNTAX_NEW = 2,            ///< new syntax
    SYNTAX_PROPERTY = 4,       ///< query text
    SYNTAX_MODEL = 8,          ///< model text; no keyword carries it
    SYNTAX_NEVER = 16,         ///< never a keyword when scanning
    SYNTAX_NEW_PROPERTY = 32,  ///< query text in new syntax

    SYNTAX_NEW_MODEL_TEXT = SYNTAX_NEW | SYNTAX_MODEL,                 ///< 10
    SYNTAX_OLD_MODEL_TEXT = SYNTAX_OLD | SYNTAX_MODEL,                 ///< 9
    SYNTAX_NEW_PROPERTY_TEXT = SYNTAX_PROPERTY | SYNTAX_NEW_PROPERTY,  ///< 36
    SYNTAX_OLD_PROPERTY_TEXT = SYNTAX_PROPERTY,                        ///< 4
    SYNTAX_XML_NAMES = SYNTAX_OLD | SYNTAX_PROPERTY                    ///< 5, the XML reader's name test
};

}  // namespace VELK

#endif
