/*
 * Implements a parser builder for tests that turns each callback into a text record instead of
 * building anything. Most callbacks pass their operation name and arguments to record, which
 * appends a Call holding the text and the range last given to setPosition, then throws
 * TypeException if that name is in failingCalls. Errors and warnings become Diagnostics with that
 * same range, while positions and isType queries go to their own lists. A test fills typeNames and
 * failingCalls before parsing, then reads the calls through trace or find and the errors through
 * errorTexts.
 */
#include "logging_builder.h"

#include "lang/core/type.h"

namespace testlog {

namespace {

// Spells a bool out so flags read as words in call texts, as in "declVar(x,true)".
std::string flag(bool value) { return value ? "true" : "false"; }

}  // namespace

// The blank goes in only once text is non-empty, so the result has no leading blank. Every call
// text holds at least "op()" and is never empty, so two calls "typeClock()" and "typePop()" give
// "typeClock() typePop()".
std::string LoggingBuilder::trace() const
{
    std::string text;
    for (const Call& call : calls) {
        text += text.empty() ? "" : " ";
        text += call.text;
    }
    return text;
}

// The separator is added only after the first message has been appended, so a single error yields
// just its message and none yields an empty string.
std::string LoggingBuilder::errorTexts() const
{
    std::string text;
    for (const Diagnostic& error : errors) {
        text += text.empty() ? "" : " | ";
        text += error.message;
    }
    return text;
}

// Compares whole texts, so the lookup must include the arguments exactly as record formats them.
// The pointer refers into calls and is invalidated once a later record makes the vector grow.
const Call* LoggingBuilder::find(const std::string& text) const
{
    for (const Call& call : calls) {
        if (call.text == text) {
            return &call;
        }
    }
    return nullptr;
}

// Builds "operation(arg1,arg2)" with no blanks and no escaping, so record("typeName", {"0","x"})
// stores "typeName(0,x)". An argument that itself holds a comma cannot be told apart from two
// arguments.
void LoggingBuilder::record(const char* operation, const std::vector<std::string>& arguments)
{
    std::string text = std::string(operation) + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        text += (i == 0 ? "" : ",") + arguments[i];
    }
    // The call is stored before the failure check, so an operation made to throw still appears in
    // trace and find with the range current at that moment.
    calls.push_back({text + ")", start, end});
    // Matching is by operation name alone; every call of a listed operation throws, whatever its
    // arguments.
    if (failingCalls.count(operation) != 0) {
        throw VELK::TypeException(std::string(operation) + " failed");
    }
}

// Positions are kept apart from calls and never appear in trace.
void LoggingBuilder::addPosition(int position, int offset, int line, const std::string& path)
{
    positions.push_back({position, offset, line, path});
}

// The range stays in force for every later call, error and warning until the next setPosition;
// before the first one it is the header's default of 0 and -1.
void LoggingBuilder::setPosition(int newStart, int newEnd)
{
    start = newStart;
    end = newEnd;
}

// Errors are not calls, so reporting one neither shows in trace nor can be made to throw.
void LoggingBuilder::handleError(const std::string& message) { errors.push_back({message, start, end}); }

void LoggingBuilder::handleWarning(const std::string& message) { warnings.push_back({message, start, end}); }

// Every query is logged, repeats included, before answering from typeNames, so a test can check
// both what was asked and in what order. An empty typeNames makes every name a non-type.
bool LoggingBuilder::isType(const char* name)
{
    typeQueries.push_back(name);
    return typeNames.count(name) != 0;
}

void LoggingBuilder::typeDuplicate() { record("typeDuplicate", {}); }

void LoggingBuilder::typePop() { record("typePop", {}); }

// Numeric arguments go through std::to_string, so typeBool(3) is recorded as "typeBool(3)".
void LoggingBuilder::typeBool(int prefix) { record("typeBool", {std::to_string(prefix)}); }

void LoggingBuilder::typeInt(int prefix) { record("typeInt", {std::to_string(prefix)}); }

void LoggingBuilder::typeBoundedInt(int prefix) { record("typeBoundedInt", {std::to_string(prefix)}); }

void LoggingBuilder::typeChannel(int prefix) { record("typeChannel", {std::to_string(prefix)}); }

void LoggingBuilder::typeClock() { record("typeClock", {}); }

void LoggingBuilder::typeVoid() { record("typeVoid", {}); }

void LoggingBuilder::typeArrayOfSize(int depth) { record("typeArrayOfSize", {std::to_string(depth)}); }

void LoggingBuilder::typeArrayOfType(int depth) { record("typeArrayOfType", {std::to_string(depth)}); }

void LoggingBuilder::typeScalar(int prefix) { record("typeScalar", {std::to_string(prefix)}); }

// Records the prefix before the name, so typeName(0, "T") is stored as "typeName(0,T)".
void LoggingBuilder::typeName(int prefix, const char* name)
{
    record("typeName", {std::to_string(prefix), std::string(name)});
}

// The field count is a plain number, so typeStruct(1, 2) is stored as "typeStruct(1,2)".
void LoggingBuilder::typeStruct(int prefix, int fields)
{
    record("typeStruct", {std::to_string(prefix), std::to_string(fields)});
}

void LoggingBuilder::structField(const char* name) { record("structField", {std::string(name)}); }

void LoggingBuilder::declTypeDef(const char* name) { record("declTypeDef", {std::string(name)}); }

// The initialiser flag follows the name, giving "declVar(x,false)" for a declaration without one.
void LoggingBuilder::declVar(const char* name, bool hasInitialiser)
{
    record("declVar", {std::string(name), flag(hasInitialiser)});
}

void LoggingBuilder::declInitialieserList(int count)
{
    record("declInitialieserList", {std::to_string(count)});
}

void LoggingBuilder::declFieldInit(const char* name) { record("declFieldInit", {std::string(name)}); }

void LoggingBuilder::declProgress(bool hasGuard) { record("declProgress", {flag(hasGuard)}); }

// declParameter("p", true) is recorded as "declParameter(p,true)".
void LoggingBuilder::declParameter(const char* name, bool byReference)
{
    record("declParameter", {std::string(name), flag(byReference)});
}

void LoggingBuilder::declFuncBegin(const char* name) { record("declFuncBegin", {std::string(name)}); }

void LoggingBuilder::declFuncEnd() { record("declFuncEnd", {}); }

void LoggingBuilder::procBegin(const char* name) { record("procBegin", {std::string(name)}); }

void LoggingBuilder::procEnd() { record("procEnd", {}); }

void LoggingBuilder::procState(const char* name, bool hasInvariant)
{
    record("procState", {std::string(name), flag(hasInvariant)});
}

void LoggingBuilder::procStateCommit(const char* name) { record("procStateCommit", {std::string(name)}); }

void LoggingBuilder::procStateUrgent(const char* name) { record("procStateUrgent", {std::string(name)}); }

void LoggingBuilder::procStateInit(const char* name) { record("procStateInit", {std::string(name)}); }

// Source comes before target, so procEdgeBegin("A", "B", false) is stored as
// "procEdgeBegin(A,B,false)"; procEdgeEnd repeats the pair without the flag.
void LoggingBuilder::procEdgeBegin(const char* source, const char* target, bool controllable)
{
    record("procEdgeBegin", {std::string(source), std::string(target), flag(controllable)});
}

void LoggingBuilder::procEdgeEnd(const char* source, const char* target)
{
    record("procEdgeEnd", {std::string(source), std::string(target)});
}

void LoggingBuilder::procSelect(const char* name) { record("procSelect", {std::string(name)}); }

void LoggingBuilder::procGuard() { record("procGuard", {}); }

void LoggingBuilder::procSync(int direction) { record("procSync", {std::to_string(direction)}); }

void LoggingBuilder::procUpdate() { record("procUpdate", {}); }

void LoggingBuilder::blockBegin() { record("blockBegin", {}); }

void LoggingBuilder::blockEnd() { record("blockEnd", {}); }

void LoggingBuilder::emptyStatement() { record("emptyStatement", {}); }

void LoggingBuilder::forBegin() { record("forBegin", {}); }

void LoggingBuilder::forEnd() { record("forEnd", {}); }

void LoggingBuilder::iterationBegin(const char* name) { record("iterationBegin", {std::string(name)}); }

void LoggingBuilder::iterationEnd(const char* name) { record("iterationEnd", {std::string(name)}); }

void LoggingBuilder::whileBegin() { record("whileBegin", {}); }

void LoggingBuilder::whileEnd() { record("whileEnd", {}); }

void LoggingBuilder::doWhileBegin() { record("doWhileBegin", {}); }

void LoggingBuilder::doWhileEnd() { record("doWhileEnd", {}); }

void LoggingBuilder::ifBegin() { record("ifBegin", {}); }

void LoggingBuilder::ifElse() { record("ifElse", {}); }

// The flag tells an if with an else apart from one without: "ifEnd(true)" or "ifEnd(false)".
void LoggingBuilder::ifEnd(bool hasElse) { record("ifEnd", {flag(hasElse)}); }

void LoggingBuilder::breakStatement() { record("breakStatement", {}); }

void LoggingBuilder::continueStatement() { record("continueStatement", {}); }

void LoggingBuilder::switchStatement() { record("switchStatement", {}); }

void LoggingBuilder::switchEnd() { record("switchEnd", {}); }

void LoggingBuilder::caseBegin() { record("caseBegin", {}); }

void LoggingBuilder::caseEnd() { record("caseEnd", {}); }

void LoggingBuilder::defaultBegin() { record("defaultBegin", {}); }

void LoggingBuilder::defaultEnd() { record("defaultEnd", {}); }

void LoggingBuilder::exprStatement() { record("exprStatement", {}); }

void LoggingBuilder::returnStatement(bool hasValue) { record("returnStatement", {flag(hasValue)}); }

void LoggingBuilder::assertStatement() { record("assertStatement", {}); }

void LoggingBuilder::exprFalse() { record("exprFalse", {}); }

void LoggingBuilder::exprTrue() { record("exprTrue", {}); }

void LoggingBuilder::exprId(const char* name) { record("exprId", {std::string(name)}); }

void LoggingBuilder::exprNar(int value) { record("exprNar", {std::to_string(value)}); }

void LoggingBuilder::exprCallBegin() { record("exprCallBegin", {}); }

// The argument count is the only value kept for a call, so exprCallEnd(2) gives "exprCallEnd(2)".
void LoggingBuilder::exprCallEnd(int nargs) { record("exprCallEnd", {std::to_string(nargs)}); }

void LoggingBuilder::exprArray() { record("exprArray", {}); }

void LoggingBuilder::exprPostIncrement() { record("exprPostIncrement", {}); }

void LoggingBuilder::exprPreIncrement() { record("exprPreIncrement", {}); }

void LoggingBuilder::exprPostDecrement() { record("exprPostDecrement", {}); }

void LoggingBuilder::exprPreDecrement() { record("exprPreDecrement", {}); }

// The kind is logged as its integer value rather than a name, so comparisons in tests must use the
// same numbers.
void LoggingBuilder::exprAssignment(int kind) { record("exprAssignment", {std::to_string(kind)}); }

void LoggingBuilder::exprUnary(int kind) { record("exprUnary", {std::to_string(kind)}); }

void LoggingBuilder::exprBinary(int kind) { record("exprBinary", {std::to_string(kind)}); }

// Records kind then flag, so exprTernary(5, true) becomes "exprTernary(5,true)".
void LoggingBuilder::exprTernary(int kind, bool firstIsTrue)
{
    record("exprTernary", {std::to_string(kind), flag(firstIsTrue)});
}

void LoggingBuilder::exprInlineIf() { record("exprInlineIf", {}); }

void LoggingBuilder::exprComma() { record("exprComma", {}); }

void LoggingBuilder::exprDot(const char* field) { record("exprDot", {std::string(field)}); }

void LoggingBuilder::exprDeadlock() { record("exprDeadlock", {}); }

void LoggingBuilder::exprForAllBegin(const char* name) { record("exprForAllBegin", {std::string(name)}); }

void LoggingBuilder::exprForAllEnd(const char* name) { record("exprForAllEnd", {std::string(name)}); }

void LoggingBuilder::exprExistsBegin(const char* name) { record("exprExistsBegin", {std::string(name)}); }

void LoggingBuilder::exprExistsEnd(const char* name) { record("exprExistsEnd", {std::string(name)}); }

// The three values stay in this order, so instantiationBegin("P", 1, "T") gives
// "instantiationBegin(P,1,T)".
void LoggingBuilder::instantiationBegin(const char* name, int nparams, const char* templateName)
{
    record("instantiationBegin", {std::string(name), std::to_string(nparams), std::string(templateName)});
}

// Adds the argument count as a fourth value after the template name, as in
// "instantiationEnd(P,1,T,2)".
void LoggingBuilder::instantiationEnd(const char* name, int nparams, const char* templateName, int nargs)
{
    record("instantiationEnd",
           {std::string(name), std::to_string(nparams), std::string(templateName), std::to_string(nargs)});
}

void LoggingBuilder::process(const char* name) { record("process", {std::string(name)}); }

void LoggingBuilder::done() { record("done", {}); }

void LoggingBuilder::property() { record("property", {}); }

// Parameter count comes before kind, so paramProperty(2, 0) gives "paramProperty(2,0)".
void LoggingBuilder::paramProperty(int nparams, int kind)
{
    record("paramProperty", {std::to_string(nparams), std::to_string(kind)});
}

void LoggingBuilder::declParamId(const char* name) { record("declParamId", {std::string(name)}); }

void LoggingBuilder::beforeUpdate() { record("beforeUpdate", {}); }

void LoggingBuilder::afterUpdate() { record("afterUpdate", {}); }

void LoggingBuilder::beginChanPriority() { record("beginChanPriority", {}); }

// The character becomes a one-character string, so a comma separator is stored as
// "addChanPriority(,)" with nothing between the parentheses that marks it as an argument.
void LoggingBuilder::addChanPriority(char separator)
{
    record("addChanPriority", {std::string(1, separator)});
}

void LoggingBuilder::defaultChanPriority() { record("defaultChanPriority", {}); }

void LoggingBuilder::incProcPriority() { record("incProcPriority", {}); }

void LoggingBuilder::procPriority(const char* name) { record("procPriority", {std::string(name)}); }

// These two bracket a query in the trace like any other pair, "ssQueryBegin()" then
// "ssQueryEnd()".
void LoggingBuilder::ssQueryBegin() { record("ssQueryBegin", {}); }

void LoggingBuilder::ssQueryEnd() { record("ssQueryEnd", {}); }

}  // namespace testlog
