#ifndef QUORVA_LANG_READERS_PARSER_VALUE_H
#define QUORVA_LANG_READERS_PARSER_VALUE_H

namespace VELK {

/// The semantic value shared by tokens and grammar symbols: a number (the value of a natural
/// number, a count, a flag or an operator code) or a name of at most 63 characters.
union ParserValue
{
    int number;
    char name[64];
};

/// Stores the text in value's name, cut to 63 characters; text must not be null.
void setName(ParserValue& value, const char* text);

}  // namespace VELK

#endif
