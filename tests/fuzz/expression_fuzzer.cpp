// Fuzz target: one expression, or a comma-separated list of them, read against a small fixed
// model and typed, as the readers of single expressions do.
// Input: one selector byte (bit 0: old syntax; bit 1: an expression list; bit 2: a rejected
// upload between the model and the text) followed by the text.
#include "fuzz_support.h"

#include "lang/core/type_checker.h"
#include "lang/readers/expression_builder.h"
#include "lang/readers/parse_entry_points.h"
#include "lang/readers/parser.h"
#include "lang/readers/source_position.h"

namespace {

// The expression-list fragment read the way parseExpression reads a single expression.
void parseExpressionList(const char* text, VELK::TimedAutomataSystem& system, bool newSyntax)
{
    VELK::ExpressionBuilder builder(&system);
    VELK::continuePositionsAfter(system.getLastPosition());
    VELK::parseModelFragment(text, &builder, newSyntax, VELK::PART_EXPRESSION_LIST, "");
    VELK::ExpressionBuilder::ExpressionStack& parsed = builder.getExpressions();
    if (!system.hasErrors() && !parsed.empty()) {
        VELK::TypeChecker checker(&system);
        checker.checkExpression(parsed.back());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    if (!input.valid()) {
        return 0;
    }
    VELK::TimedAutomataSystem system;
    fuzz::loadFixedModel(system, input.newSyntax());
    if ((input.mode() & 2) != 0) {
        fuzz::rejectUpload(input.newSyntax());
    }
    if ((input.mode() & 1) == 0) {
        fuzz::guardEntry("parseExpression",
                         [&] { VELK::parseExpression(input.text(), &system, input.newSyntax()); });
    } else {
        fuzz::guardEntry("parseModelFragment (expression list)",
                         [&] { parseExpressionList(input.text(), system, input.newSyntax()); });
    }
    fuzz::checkDiagnostics(system);
    return 0;
}
