/*
 * Finds the table entry of a scanned word and tells whether that word is a keyword in a parse, by
 * testing its mask against the parse's mask. findKeyword rejects words of impossible length and
 * then binary-searches the sorted table; isKeyword builds on findKeyword.
 */
#include "lang/readers/keywords.h"

#include "lang/readers/grammar.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace VELK {

namespace {

// Sorted by word for binary search.
const Keyword keywords[] = {
    {"after_update", T_AFTER, 2},
    {"and", T_KW_AND, 7},
    {"assert", T_ASSERT, 2},
    {"assign", T_ASSIGN, 3},
    {"before_update", T_BEFORE, 2},
    {"bool", T_BOOL, 35},
    {"broadcast", T_BROADCAST, 3},
    {"chan", T_CHAN, 35},
    {"clock", T_CLOCK, 35},
    {"commit", T_COMMIT, 3},
    {"const", T_CONST, 35},
    {"control", T_CONTROL, 20},
    {"control_t", T_CONTROL_T, 20},
    {"deadlock", T_DEADLOCK, 4},
    {"default", T_DEFAULT, 34},
    {"do", T_DO, 34},
    {"else", T_ELSE, 34},
    {"exists", T_EXISTS, 6},
    {"false", T_FALSE, 7},
    {"for", T_FOR, 34},
    {"forall", T_FORALL, 6},
    {"guard", T_GUARD, 3},
    {"if", T_IF, 34},
    {"imply", T_KW_IMPLY, 7},
    {"inf", T_INF, 20},
    {"init", T_INIT, 35},
    {"int", T_INT, 7},
    {"meta", T_META, 34},
    {"not", T_KW_NOT, 7},
    {"or", T_KW_OR, 7},
    {"priority", T_PRIORITY, 3},
    {"process", T_PROCESS, 3},
    {"progress", T_PROGRESS, 2},
    {"resultset", T_RESULTSET, 32},
    {"return", T_RETURN, 34},
    {"scalar", T_SCALAR, 7},
    {"select", T_SELECT, 2},
    {"state", T_STATE, 3},
    {"struct", T_STRUCT, 34},
    {"sup", T_SUP, 20},
    {"sync", T_SYNC, 3},
    {"system", T_SYSTEM, 3},
    {"trans", T_TRANS, 35},
    {"true", T_TRUE, 7},
    {"typedef", T_TYPEDEF, 34},
    {"urgent", T_URGENT, 3},
    {"void", T_VOID, 35},
    {"while", T_WHILE, 34},
};

// These bounds match the table: "do", "if" and "or" have two characters and "before_update" has
// thirteen. A word outside them is never found, so they must change with the table.
const std::size_t shortestKeyword = 2;
const std::size_t longestKeyword = 13;

}  // namespace

const Keyword* findKeyword(const char* word)
{
    const std::size_t length = std::strlen(word);
    if (length < shortestKeyword || length > longestKeyword) {
        return nullptr;
    }
    const Keyword* end = std::end(keywords);
    // lower_bound needs the table in strcmp order, where a prefix sorts first: "control" before
    // "control_t", "for" before "forall".
    const Keyword* found =
        std::lower_bound(std::begin(keywords), end, word, [](const Keyword& keyword, const char* w) {
            return std::strcmp(keyword.word, w) < 0;
        });
    // lower_bound only gives the first entry not below the word, so an exact compare is needed:
    // "fo" lands on "for" and is rejected.
    return found != end && std::strcmp(found->word, word) == 0 ? found : nullptr;
}

bool isKeyword(const char* word, int mask)
{
    const Keyword* keyword = findKeyword(word);
    // Example: "int" has mask 7, so a parse mask with bit 1, 2 or 4 makes it a keyword and a mask
    // of 8 alone does not.
    return keyword != nullptr && (keyword->mask & mask) != 0;
}

}  // namespace VELK
