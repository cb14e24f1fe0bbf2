/*
 * Formats an error message into a fixed buffer and hands it to handleError.
 */
#include "lang/readers/parser_builder.h"

#include <cstdarg>
#include <cstdio>

namespace VELK {

void ParserBuilder::handleErrorf(const char* format, ...)
{
    char message[256];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts longer output to 255 characters and always terminates it.
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    handleError(message);
}

}  // namespace VELK
