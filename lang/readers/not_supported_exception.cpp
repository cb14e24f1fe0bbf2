/*
 * An exception that keeps its own std::string copy of the message and returns it from what().
 */
#include "lang/readers/not_supported_exception.h"

namespace VELK {

NotSupportedException::NotSupportedException(const char* text) : message(text) {}

const char* NotSupportedException::what() const noexcept { return message.c_str(); }

}  // namespace VELK
