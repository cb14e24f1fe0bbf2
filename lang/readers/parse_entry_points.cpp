#include "lang/readers/parse_entry_points.h"

#include "lang/core/type_checker.h"
#include "lang/readers/expression_builder.h"
#include "lang/readers/parser.h"
#include "lang/readers/source_position.h"
#include "lang/readers/system_builder.h"
#include "lang/readers/xml_reader.h"

namespace VELK {

namespace {

void checkSystem(TimedAutomataSystem* system)
{
    TypeChecker checker(system);
    system->accept(checker);
}

template <typename Source, typename Reader>
int readXMLSystem(Source source, TimedAutomataSystem* system, bool newSyntax, Reader read)
{
    SystemBuilder builder(system);
    const int result = read(source, &builder, newSyntax);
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
    parse(source, &builder, newSyntax);
    if (!system->hasErrors()) {
        checkSystem(system);
    }
    return !system->hasErrors();
}

} // namespace

int parseXMLSystem(const char* xml, TimedAutomataSystem* system, bool newSyntax)
{
    return readXMLSystem(xml, system, newSyntax, parseXMLModelBuffer);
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
    parseModelFragment(text, &builder, newSyntax, PART_EXPRESSION, "");
    ExpressionBuilder::ExpressionStack& parsed = builder.getExpressions();
    expression_t result = parsed.empty() ? expression_t() : parsed.back();
    if (!system->hasErrors() && !result.empty()) {
        TypeChecker checker(system);
        checker.checkExpression(result);
    }
    return result;
}

} // namespace VELK
