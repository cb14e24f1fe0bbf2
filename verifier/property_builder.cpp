// The builder that turns a query text into the typed properties the model checker runs.
#include "verifier/property_builder.h"

#include <algorithm>
#include <stdexcept>

#include <boost/format.hpp>

#include "lang/core/position.h"
#include "lang/core/type.h"
#include "lang/readers/parser.h"

namespace ExprKind = VELK::ExprKind;

namespace {

/// The property type of a query form, or -1 for a form the verifier cannot decide.
int propertyTypeOf(int kind)
{
    switch (kind) {
    case ExprKind::AG:
        return 0;  // A[] p
    case ExprKind::EF:
        return 1;  // E<> p
    case ExprKind::EG:
        return 2;  // E[] p
    case ExprKind::AF:
        return 3;  // A<> p
    case ExprKind::LEADSTO:
        return 4;  // p --> q
    case ExprKind::AG_MULT:
        return 5;  // A[]* p
    case ExprKind::EF_MULT:
        return 6;  // E<>* p
    case ExprKind::AG_PLUS:
        return 7;  // A[]+ p
    case ExprKind::EF_PLUS:
        return 8;  // E<>+ p
    default:
        return -1;
    }
}

/// The refusal of a form the grammar reads but the verifier cannot decide, naming the form.
const char* unsupportedFormMessage(int kind)
{
    switch (kind) {
    case ExprKind::UNTIL:
        return "Until formulas (A[p U q]) are not supported.";
    case ExprKind::WEAK_UNTIL:
        return "Weak until formulas (A[p W q]) are not supported.";
    case ExprKind::EF2:
    case ExprKind::EG2:
    case ExprKind::AF2:
    case ExprKind::AG2:
        return "Path formulas EF, EG, AF and AG are not supported.";
    case ExprKind::CONTROL:
    case ExprKind::CONTROL_EF:
    case ExprKind::CONTROL_T:
        return "Control formulas are not supported.";
    default:
        return "Property type is not supported.";
    }
}

/// Refuses the forms that the checkers cannot decide on a model with priorities.
void refuseUnderPriorities(const VELK::expression_t& formula)
{
    const int kind = formula.getKind();
    if (kind == ExprKind::EG || kind == ExprKind::AF || kind == ExprKind::LEADSTO) {
        throw VELK::TypeException("Cannot handle A<>, E[] and --> formula for models with priorities.");
    }
    // The robust search has no priority stage (its transition filter feeds its depth-first
    // stack directly): with "chan priority a < b;" it would take a transition on a while one
    // on b is enabled and reach states that priorities forbid.
    if (kind == ExprKind::AG_MULT || kind == ExprKind::EF_MULT) {
        throw VELK::TypeException("Cannot handle robust formula for models with priorities.");
    }
    if (containsDeadlock(formula)) {
        throw VELK::TypeException("Cannot handle deadlock predicate for models with priorities.");
    }
}

const char* const parameterisedQueryMessage = "sup and inf formulas are not supported.";

}  // namespace

bool containsDeadlock(const VELK::expression_t& expression)
{
    // Operands are pushed last first, so that they are visited in order.
    std::vector<const VELK::expression_t*> pending{&expression};
    while (!pending.empty()) {
        const VELK::expression_t& next = *pending.back();
        pending.pop_back();
        if (next.empty()) continue;
        if (next.getKind() == ExprKind::DEADLOCK) return true;
        for (int i = next.getSize(); i-- > 0;) pending.push_back(&next[i]);
    }
    return false;
}

PropertyBuilder::PropertyBuilder(VELK::TimedAutomataSystem* model) : StatementBuilder(model), checker(model)
{}

PropertyBuilder::~PropertyBuilder()
{
    // The jobs borrow the query blocks: release them first.
    properties.clear();
    dropOpenBlocks();
}

void PropertyBuilder::dropOpenBlocks()
{
    // Every block on the statement builder's stack is either a query block, which
    // queryBlocks owns, or a block opened inside one and never closed, which nobody owns.
    for (VELK::BlockStatement* block : blocks) {
        if (std::find(openQueries.begin(), openQueries.end(), block) == openQueries.end()) delete block;
    }
    blocks.clear();
    openQueries.clear();
    while (scopes.size() > 1) popScope();
}

int PropertyBuilder::parse(const char* text, bool newSyntax)
{
    properties.clear();
    // Only an exception other than a TypeException, which passed through the parser, can
    // leave blocks and scopes open from an earlier parse.
    dropOpenBlocks();
    lastPropertyRecorded = false;
    parameterisedQueryRefused = false;
    return VELK::parsePropertyText(text != nullptr ? text : "", this, newSyntax);
}

void PropertyBuilder::property()
{
    const VELK::expression_t formula = popExpression();
    lastPropertyRecorded = false;
    checker.visitProperty(formula);
    if (system->hasErrors()) return;
    if (system->hasPriorityDeclaration()) refuseUnderPriorities(formula);
    const int type = formula.empty() ? -1 : propertyTypeOf(formula.getKind());
    // A form outside the nine types ("EF p", "A[p U q]") is read by the grammar and passes the
    // type checker; raised as an internal fault it would end the server. It is the query's
    // error, and no record is made for it.
    if (type < 0) throw VELK::TypeException(unsupportedFormMessage(formula.empty() ? -1 : formula.getKind()));
    PropertyRecord record;
    record.line = system->findPosition(static_cast<uint32_t>(position.start)).line;
    record.index = static_cast<int>(properties.size());
    record.type = type;
    record.expression = formula;
    properties.push_back(std::move(record));
    lastPropertyRecorded = true;
}

// "sup x: E<> p" reports the name (declParamId), then the inner property, then paramProperty.
// The base builder refused both with an exception that the parser does not catch, which ended
// the server; the query's error is reported once, at the first name, and its inner property
// kept out of the list.
void PropertyBuilder::declParamId(const char*)
{
    if (parameterisedQueryRefused) return;
    parameterisedQueryRefused = true;
    throw VELK::TypeException(parameterisedQueryMessage);
}

void PropertyBuilder::paramProperty(int, int)
{
    const bool reported = parameterisedQueryRefused;
    parameterisedQueryRefused = false;
    if (lastPropertyRecorded) {
        properties.pop_back();
        lastPropertyRecorded = false;
    }
    if (!reported) throw VELK::TypeException(parameterisedQueryMessage);
}

void PropertyBuilder::ssQueryBegin()
{
    queryBlocks.push_back(std::make_unique<VELK::BlockStatement>(pushScope()));
    openQueries.push_back(queryBlocks.back().get());
    blocks.push_back(openQueries.back());
}

void PropertyBuilder::ssQueryEnd()
{
    if (openQueries.empty()) throw std::logic_error("state-set query end without its block");
    VELK::BlockStatement* block = openQueries.back();
    const auto open = std::find(blocks.begin(), blocks.end(), block);
    if (open == blocks.end()) throw std::logic_error("state-set query block not open");
    const VELK::expression_t result = popExpression();
    Counted<SSQLJob> job(new SSQLJob(block, result));
    // The query follows the property just read. When that property was refused, the list is
    // empty or ends with an earlier property: "E<> p\nE<> undeclared init ... resultset 1;"
    // would have given p the second line's query.
    if (lastPropertyRecorded) properties.back().query = job;
    for (auto inner = open + 1; inner != blocks.end(); ++inner) delete *inner;
    blocks.erase(open, blocks.end());
    openQueries.pop_back();
    popScopesThrough(block->frame);
}

VELK::variable_t* PropertyBuilder::addVariable(VELK::type_t type, const char* name,
                                               VELK::expression_t initialiser)
{
    if (openQueries.empty()) throw VELK::TypeException("Variables can only be declared in a state-set query");
    VELK::frame_t frame = scopes.back();
    const bool duplicate = frame.getIndexOf(name) != -1;
    std::list<VELK::variable_t>& variables = openQueries.back()->variables;
    variables.emplace_back();
    VELK::variable_t& variable = variables.back();
    variable.uid = frame.addSymbol(name, type, &variable);
    variable.init = initialiser;
    if (duplicate) throw VELK::TypeException(boost::format("Duplicate definition of identifier %1%") % name);
    return &variable;
}

bool PropertyBuilder::addFunction(VELK::type_t, const char*)
{
    throw VELK::TypeException("Functions currently not supported in SSQL query");
}
