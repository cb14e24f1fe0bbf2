// Fuzz target: a whole model in the textual syntax, read and type-checked as one text.
// Input: one selector byte (lowest bit set: old syntax) followed by the model text.
#include "fuzz_support.h"

#include "lang/readers/parse_entry_points.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    if (!input.valid()) {
        return 0;
    }
    fuzz::guardEntry("parseTextSystem", [&] {
        VELK::TimedAutomataSystem system;
        VELK::parseTextSystem(input.text(), &system, input.newSyntax());
        fuzz::checkDiagnostics(system);
    });
    return 0;
}
