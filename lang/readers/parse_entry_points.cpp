#include "lang/readers/parse_entry_points.h"

#include "lang/core/type_checker.h"
#include "lang/readers/expression_builder.h"
#include "lang/readers/parser.h"
#include "lang/readers/source_position.h"
#include "lang/readers/system_builder.h"
#include "lang/readers/xml_reader.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace VELK {

namespace {

void checkSystem(TimedAutomataSystem* system)
{
    TypeChecker checker(system);
    system->accept(checker);
}

// Runs read; a broken invariant of the builders that the text provoked, a fault of the
// readers, becomes an error of the model instead of leaving the entry. It can only arise
// inside a parse, after the parse recorded its text's start, so the error has a position.
// Answers whether read returned without such a fault.
template <typename Read>
bool readGuarded(ExpressionBuilder& builder, Read read)
{
    try {
        read();
        return true;
    } catch (const std::logic_error& fault) {
        builder.handleError(std::string("Internal error: ") + fault.what());
        return false;
    }
}

template <typename Source, typename Reader>
int readXMLSystem(Source source, TimedAutomataSystem* system, bool newSyntax, Reader read)
{
    SystemBuilder builder(system);
    int result = 0;
    readGuarded(builder, [&] { result = read(source, &builder, newSyntax); });
    if (result == 0 && !system->hasErrors()) {
        checkSystem(system);
    }
    return result;
}

template <typename Source, typename Parser>
bool readTextSystem(Source source, TimedAutomataSystem* system, bool newSyntax, Parser parse)
{
    SystemBuilder builder(system);
    // A parser that gives up has reported its syntax error in the system.
    readGuarded(builder, [&] { parse(source, &builder, newSyntax); });
    if (!system->hasErrors()) {
        checkSystem(system);
    }
    return !system->hasErrors();
}

}  // namespace

int parseXMLSystem(const char* xml, TimedAutomataSystem* system, bool newSyntax)
{
    return xml == nullptr ? -1 : parseXMLSystem(xml, std::strlen(xml), system, newSyntax);
}

int parseXMLSystem(const char* xml, size_t length, TimedAutomataSystem* system, bool newSyntax)
{
    return readXMLSystem(xml, system, newSyntax, [length](const char* text, ParserBuilder* builder, bool syntax) {
        return parseXMLModelBuffer(text, length, builder, syntax);
    });
}

int parseXMLSystemFile(const char* fileName, TimedAutomataSystem* system, bool newSyntax)
{
    return readXMLSystem(fileName, system, newSyntax, parseXMLModelFile);
}

bool parseTextSystem(const char* text, TimedAutomataSystem* system, bool newSyntax)
{
    return readTextSystem(text, system, newSyntax, parseModelText);
}

bool parseTextSystemFile(FILE* stream, TimedAutomataSystem* system, bool newSyntax)
{
    return readTextSystem(stream, system, newSyntax, parseModelFile);
}

expression_t parseExpression(const char* text, TimedAutomataSystem* system, bool newSyntax)
{
    ExpressionBuilder builder(system);
    continuePositionsAfter(system->getLastPosition());
    if (!readGuarded(builder, [&] { parseModelFragment(text, &builder, newSyntax, PART_EXPRESSION, ""); })) {
        return expression_t();
    }
    ExpressionBuilder::ExpressionStack& parsed = builder.getExpressions();
    expression_t result = parsed.empty() ? expression_t() : parsed.back();
    if (!system->hasErrors() && !result.empty()) {
        TypeChecker checker(system);
        checker.checkExpression(result);
    }
    return result;
}

}  // namespace VELK
