// Fuzz target: a list of queries read against a small fixed model, each property type-checked
// as the server's query builder does. Input: one selector byte (bit 0: old syntax; bit 1: a
// rejected upload between the model and the queries) followed by the query text.
#include "fuzz_support.h"
#include "query_builder.h"

#include "lang/readers/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    if (!input.valid()) {
        return 0;
    }
    VELK::TimedAutomataSystem system;
    fuzz::loadFixedModel(system, input.newSyntax());
    if ((input.mode() & 1) != 0) {
        fuzz::rejectUpload(input.newSyntax());
    }
    fuzz::guardEntry("parsePropertyText", [&] {
        fuzz::QueryBuilder builder(&system);
        VELK::parsePropertyText(input.text(), &builder, input.newSyntax());
    });
    fuzz::checkDiagnostics(system);
    return 0;
}
