// Fuzz target: a model as an XML document in memory, read and type-checked as the server reads
// an uploaded model. Input: one selector byte (lowest bit set: old syntax) followed by the
// document.
#include "fuzz_support.h"

#include "lang/readers/parse_entry_points.h"

#include <cstring>
#include <stdexcept>
#include <typeinfo>

namespace {

// The faults of the document's structure that the XML entry reports by throwing a plain
// std::runtime_error; any other exception is a fault of the reader.
bool isStructuralFault(const std::exception& escaped)
{
    static const char* const messages[] = {
        "Missing nta element",
        "Unknown tag in XML file",
        "Invalid nesting in XML document",
        "Unexpected end of XML document",
        "Missing source element",
        "Missing target element",
        "Missing reference",
    };
    if (typeid(escaped) != typeid(std::runtime_error)) {
        return false;
    }
    for (const char* message : messages) {
        if (std::strcmp(escaped.what(), message) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    if (!input.valid()) {
        return 0;
    }
    fuzz::guardEntry(
        "parseXMLSystem",
        [&] {
            VELK::TimedAutomataSystem system;
            VELK::parseXMLSystem(input.text(), &system, input.newSyntax());
            fuzz::checkDiagnostics(system);
        },
        isStructuralFault);
    return 0;
}
