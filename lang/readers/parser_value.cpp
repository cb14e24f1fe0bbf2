/*
 * Copies a name into ParserValue's fixed 64-byte field.
 */
#include "lang/readers/parser_value.h"

#include <cstring>

namespace VELK {

void setName(ParserValue& value, const char* text)
{
    std::strncpy(value.name, text, sizeof value.name - 1);
    // strncpy leaves a cut-off copy unterminated, so the last byte is set here.
    value.name[sizeof value.name - 1] = '\0';
}

}  // namespace VELK
