#ifndef QUORVA_LANG_READERS_KEYWORDS_H
#define QUORVA_LANG_READERS_KEYWORDS_H

namespace VELK {

/// One keyword: the word, the token the scanner returns for it and the SyntaxMask bits of the
/// parses in which it is a keyword.
struct Keyword
{
    const char* word;
    int token;
    int mask;
};

/// The table entry of the word (exact, case-sensitive), or null; word must not be null.
const Keyword* findKeyword(const char* word);

/// Whether the word is in the keyword table with a mask that shares a bit with the given one.
bool isKeyword(const char* word, int mask);

}  // namespace VELK

#endif
