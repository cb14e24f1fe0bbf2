#ifndef QUORVA_TESTS_LANG_READERS_LOGGING_BUILDER_H
#define QUORVA_TESTS_LANG_READERS_LOGGING_BUILDER_H

#include "lang/readers/parser_builder.h"

#include <set>
#include <string>
#include <vector>

namespace testlog {

/// One recorded operation: its text, such as "declVar(x,true)", and the range current then.
struct Call
{
    std::string text;
    int start;
    int end;
};

/// One recorded error or warning with the range current when it was reported.
struct Diagnostic
{
    std::string message;
    int start;
    int end;
};

/// One recorded addPosition.
struct PositionRecord
{
    int position;
    int offset;
    int line;
    std::string path;
};

/// A builder that records every operation it receives. setPosition, addPosition, isType,
/// handleError and handleWarning go to their own lists; every other operation is a Call.
class LoggingBuilder : public VELK::ParserBuilder
{
public:
    std::vector<Call> calls;
    std::vector<Diagnostic> errors;
    std::vector<Diagnostic> warnings;
    std::vector<PositionRecord> positions;
    std::vector<std::string> typeQueries;  ///< every name isType was asked about
    std::set<std::string> typeNames;       ///< the names isType answers true for
    std::set<std::string> failingCalls;    ///< operations that throw TypeException once recorded
    int start = 0;
    int end = -1;

    /// The texts of all calls joined by single blanks.
    std::string trace() const;
    /// The messages of all errors joined by " | ".
    std::string errorTexts() const;
    /// The first call whose text is the given one, or null.
    const Call* find(const std::string& text) const;

    /// The interface: the first five go to their own lists, the rest are recorded as calls.
    void addPosition(int position, int offset, int line, const std::string& path) override;
    void setPosition(int start, int end) override;
    void handleError(const std::string& message) override;
    void handleWarning(const std::string& message) override;
    bool isType(const char* name) override;

    void typeDuplicate() override;
    void typePop() override;
    void typeBool(int prefix) override;
    void typeInt(int prefix) override;
    void typeBoundedInt(int prefix) override;
    void typeChannel(int prefix) override;
    void typeClock() override;
    void typeVoid() override;
    void typeArrayOfSize(int depth) override;
    void typeArrayOfType(int depth) override;
    void typeScalar(int prefix) override;
    void typeName(int prefix, const char* name) override;
    void typeStruct(int prefix, int fields) override;
    void structField(const char* name) override;
    void declTypeDef(const char* name) override;
    void declVar(const char* name, bool hasInitialiser) override;
    void declInitialieserList(int count) override;
    void declFieldInit(const char* name) override;
    void declProgress(bool hasGuard) override;
    void declParameter(const char* name, bool byReference) override;
    void declFuncBegin(const char* name) override;
    void declFuncEnd() override;
    void procBegin(const char* name) override;
    void procEnd() override;
    void procState(const char* name, bool hasInvariant) override;
    void procStateCommit(const char* name) override;
    void procStateUrgent(const char* name) override;
    void procStateInit(const char* name) override;
    void procEdgeBegin(const char* source, const char* target, bool controllable) override;
    void procEdgeEnd(const char* source, const char* target) override;
    void procSelect(const char* name) override;
    void procGuard() override;
    void procSync(int direction) override;
    void procUpdate() override;
    void blockBegin() override;
    void blockEnd() override;
    void emptyStatement() override;
    void forBegin() override;
    void forEnd() override;
    void iterationBegin(const char* name) override;
    void iterationEnd(const char* name) override;
    void whileBegin() override;
    void whileEnd() override;
    void doWhileBegin() override;
    void doWhileEnd() override;
    void ifBegin() override;
    void ifElse() override;
    void ifEnd(bool hasElse) override;
    void breakStatement() override;
    void continueStatement() override;
    void switchStatement() override;
    void switchEnd() override;
    void caseBegin() override;
    void caseEnd() override;
    void defaultBegin() override;
    void defaultEnd() override;
    void exprStatement() override;
    void returnStatement(bool hasValue) override;
    void assertStatement() override;
    void exprFalse() override;
    void exprTrue() override;
    void exprId(const char* name) override;
    void exprNar(int value) override;
    void exprCallBegin() override;
    void exprCallEnd(int nargs) override;
    void exprArray() override;
    void exprPostIncrement() override;
    void exprPreIncrement() override;
    void exprPostDecrement() override;
    void exprPreDecrement() override;
    void exprAssignment(int kind) override;
    void exprUnary(int kind) override;
    void exprBinary(int kind) override;
    void exprTernary(int kind, bool firstIsTrue) override;
    void exprInlineIf() override;
    void exprComma() override;
    void exprDot(const char* field) override;
    void exprDeadlock() override;
    void exprForAllBegin(const char* name) override;
    void exprForAllEnd(const char* name) override;
    void exprExistsBegin(const char* name) override;
    void exprExistsEnd(const char* name) override;
    void instantiationBegin(const char* name, int nparams, const char* templateName) override;
    void instantiationEnd(const char* name, int nparams, const char* templateName, int nargs) override;
    void process(const char* name) override;
    void done() override;
    void property() override;
    void paramProperty(int nparams, int kind) override;
    void declParamId(const char* name) override;
    void beforeUpdate() override;
    void afterUpdate() override;
    void beginChanPriority() override;
    void addChanPriority(char separator) override;
    void defaultChanPriority() override;
    void incProcPriority() override;
    void procPriority(const char* name) override;
    void ssQueryBegin() override;
    void ssQueryEnd() override;

private:
    void record(const char* operation, const std::vector<std::string>& arguments);
};

}  // namespace testlog

#endif
