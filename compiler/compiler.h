// The Compiler: translates one type-checked model into the runtime System and its byte code.
#ifndef QUORVA_COMPILER_COMPILER_H
#define QUORVA_COMPILER_COMPILER_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "compiler/expression_analyser.h"
#include "compiler/opcode.h"
#include "compiler/scalarset_info.h"
#include "lang/core/expression.h"
#include "lang/core/statement_visitor.h"
#include "runtime/counted.h"
#include "runtime/field_range.h"

namespace VELK {
class TimedAutomataSystem;
struct edge_t;
}
class Edge;
class Expression;
class Process;
class Program;
class Symbol;
class System;
class Variable;
class VariableName;

/// The most instances one construct of a model may expand to: bound values times clock pairs
/// of a clock difference (one difference constraint each, and its negation), value combinations
/// of an edge's selects (one edge each), values of a quantifier (one copy of its body each).
/// The expansions grow with a declared range: a million select values took a minute and
/// gigabytes to compile. The largest expansion of the test and example models is far below.
constexpr uint64_t maxExpansion = 65536;

/// The most parts the expansions of one model may add up to: each instance of a quantifier
/// counts the parts of its body, each edge of a select the parts of the edge's labels plus
/// partsPerEdge; a part is one node of a model expression. A part compiles in about 1.3 us, an
/// edge in about 10 us, so a model at the limit compiles in about three seconds, where 64 edges
/// with a 65,536-value select each took 34 s and 2 GB. The largest sum of the test and
/// benchmark models is 120.
constexpr uint64_t maxExpandedParts = 2097152;
/// What one edge of a select counts besides its labels.
constexpr uint64_t partsPerEdge = 8;

/// The most variables one element of an array may hold for the array to become one record;
/// larger elements are compiled one by one, an element then costing more than its record.
constexpr size_t maxRecordFields = 256;

/// The number of integers from lower to upper, 0 when upper < lower.
constexpr uint64_t valueCount(int64_t lower, int64_t upper)
{
    return upper < lower ? 0 : static_cast<uint64_t>(upper - lower) + 1;
}

/// Translates one parsed and type-checked model into the runtime System and one shared Program
/// of byte code. The model checker keeps it after compiling: properties, query blocks and the
/// symmetry reduction go on compiling into the same Program, evaluating constants and reading
/// the scalarset information. Function bodies and query blocks are compiled statement by
/// statement through the statement visitor.
class Compiler : public base::Object, public VELK::StatementVisitor
{
public:
    /// Keeps model (not null; borrowed, never changed); nothing compiled yet: no system, program, analyser
    /// or scope, no initial values.
    explicit Compiler(VELK::TimedAutomataSystem* model);
    /// Frees the initial values, drops the analyser, the program, the system and the scope
    /// tree in this order, and destroys the scalarset information last. The program's hold on
    /// the system is released first, so that the system, its expressions and the program they
    /// hold are freed once their last outside holder lets go of them.
    ~Compiler() override;
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    // ---- The compile driver (compile_driver.cpp).

    /// Compiles the model (type-checked, without errors) into a new System and Program, kept
    /// by the compiler for later query compilations: global declarations, processes with
    /// their locations and edges, progress measures, system-wide updates, priorities and the
    /// model's flags, in this order; then the dumps the start-up switches ask for (with
    /// QUORVA_COMPILE_ONLY alone the process ends after its dump). Returns the system. Every
    /// fault the model causes leaves as CompileError at a source range: evaluation faults at
    /// theirs, internal errors the model provoked at the range of what was being compiled
    /// (at (0, -1) when that has none). Call it once per Compiler.
    Counted<System> compile();

    /// The first step of a compilation: holds system and program (bound to that system), makes
    /// a new analyser and a new root scope holding one child per symbol of the model's global
    /// frame, and makes the root the current scope. Replaces whatever an earlier call held (its
    /// program lets go of its system, as on release).
    void prepare(Counted<System> system, Counted<Program> program);

    /// The model being compiled.
    VELK::TimedAutomataSystem* getModel() const { return model; }
    /// The scalarset information itself, filled while compiling.
    ScalarsetInfo& getScalarsetInfo() { return scalarsetInfo; }
    /// The program; null before compiling.
    Counted<Program> getProgram() const;
    /// True when a scalarset was recorded while compiling.
    bool hasScalarsets() const { return !scalarsetInfo.isEmpty(); }
    /// True when some edge update of some process assigns to a clock a value that may be above
    /// 0. Each process is resolved from the current scope and visited in its own scope; the
    /// parent of that scope is current afterwards. Passes on UndefinedRangeException. Needs a
    /// prepared compiler.
    bool hasNonZeroClockAssignment();

    /// The runtime variable at that absolute index of the system's variable table (not
    /// checked: indices come from the compiler's own layout).
    Variable* getVariable(size_t index) const;
    /// The value of the constant at that index (Bug when it is no constant), without making a
    /// view of an array element: a constant array of a million elements has a million.
    int32_t constantAt(size_t index) const;
    /// Names resolve from scope outwards, in code generation and range analysis alike.
    void setScope(Symbol* scope);
    /// The current scope; null before compiling.
    Symbol* getScope() const { return currentScope; }
    /// The initial value under the cursor; the cursor moves on by one. Needs prepared initial
    /// values with a value left.
    int32_t nextInitialValue() { return initialValues[cursor++]; }

    // ---- Compile-time evaluation, initial values and static variables
    //      (compile_time_evaluation.cpp).

    /// The value of expression (type-checked, computable without a state), computed by
    /// compiling it into the program, running it with no state and cutting the code and any
    /// variables made meanwhile away again, also when it fails. CannotEvaluateExpression when
    /// the run fails.
    int32_t evaluateConstant(const VELK::expression_t& expression);
    /// Appends the values of the elements of a comma expression, left to right (any other
    /// expression is one element).
    void evaluateList(const VELK::expression_t& expression, std::vector<int32_t>& values);
    /// Puts the words of the value of expression, or with asReference the index of the
    /// variable it denotes, at the front of words; true when a reference was kept (the
    /// variables made meanwhile then stay, since the index may name one of them).
    bool evaluateInto(const VELK::expression_t& expression, std::vector<int32_t>& words, bool asReference);
    /// The initialiser of symbol when its declaration has none: 0, or the lower bound of a
    /// range without 0, for integers and scalars; lists for records and arrays (whose bounds
    /// must be evaluated); 0 for anything else. Every node made has the range (0, -1).
    VELK::expression_t makeDefaultInitialiser(Symbol* symbol);
    /// The default value of an integer or scalar type: 0, or the lower bound of a range without 0.
    int32_t defaultValue(const VELK::type_t& type);
    /// Appends the words of symbol's default initialiser, as running it would leave them.
    void appendDefaultValues(Symbol* symbol, std::vector<int32_t>& words);
    /// Fills the initial values for the next compileVariable from the initialiser of symbol,
    /// or its default one, and moves the cursor to the first. A reference bound to a value
    /// gets new constants holding the value and refers to the first of them.
    void prepareInitialValues(Symbol* symbol);
    /// Sizes, array bounds and relative offsets of the subtree of symbol, and the ranges of
    /// the free parameters of a process on its expansion levels. CompileError naming the
    /// declaration when it needs more than maxLayoutVariables variables.
    void evaluateBounds(Symbol* symbol);
    /// Creates the static variables of a function parameter, a local variable or a call
    /// result (named prefix + its name) and sets its absolute offset and size. CompileError
    /// "Upper bound must be larger than lower bound" for an empty integer range; Bug "Cannot
    /// add variable" for a type static variables cannot hold.
    void allocateStatic(const std::string& prefix, Symbol* symbol);
    /// Appends the channel numbers that one entry of a channel priority declaration names
    /// (0 for the empty entry standing for default) and marks them in named (grown as needed).
    void collectChannels(const VELK::expression_t& entry, std::vector<int32_t>& channels,
                         std::vector<bool>& named);
    /// Appends and marks the consecutive channel numbers from first of an object of type (one
    /// channel, or an array of them); the number after the last.
    int32_t collectChannelRange(int32_t first, const VELK::type_t& type, std::vector<int32_t>& channels,
                                std::vector<bool>& named);

    // ---- Expression code generation (expression_generation.cpp).

    /// Appends the code of expression (type-checked) to the program. Returns the node of the
    /// variable it denotes, whose index the code leaves on top, or null when the code leaves
    /// the computed value (all words of a compound value, the last on top). Bug "Cannot build
    /// expression" for kinds without code (rates, query forms, deadlock).
    Symbol* generate(const VELK::expression_t& expression);
    /// generate, then loads a denoted variable's words, so that the value is on the stack.
    void generateValue(const VELK::expression_t& expression);
    /// generate for an expression that must denote a variable; Bug "Expression does not
    /// evaluate to a reference" otherwise.
    Symbol* generateReference(const VELK::expression_t& expression);
    /// Emits the test of the clock constraint i - j < bound (strict) or <= bound, with -bound
    /// when negate; an empty i or j is the reference clock, an empty bound 0. The code leaves
    /// 1 when the state admits the constraint. Its words carry the range (0, -1), except the
    /// cexpr, which carries the comparison's range for "Clock bound out of range".
    void emitConstraint(const VELK::expression_t& comparison, const VELK::expression_t& i,
                        const VELK::expression_t& j, bool negate, const VELK::expression_t& bound,
                        bool strict);

    /// One side of a clock comparison taken apart: x - y compared with rest.
    struct TermSlots
    {
        VELK::expression_t x;     ///< the clock term of positive sign, or empty
        VELK::expression_t y;     ///< the clock term of negative sign, or empty
        VELK::expression_t rest;  ///< the integer part moved to the other side, or empty
    };
    /// Adds expression to the slots: its integer parts to rest (subtracted when positive,
    /// added otherwise), its clock term to x (positive) or y; through sums and differences.
    void splitTerms(TermSlots& slots, const VELK::expression_t& expression, bool positive);

    // ---- Constraint normalisation (constraint_normalisation.cpp).

    /// The runtime form of a guard, an invariant or a state formula (type-checked): byte code
    /// for every integer or boolean part, ClockExprs for clock comparisons, and conjunctions,
    /// disjunctions and negations above them; quantifiers are expanded over their ranges.
    /// deadlock stands for the keyword deadlock (null for guards and invariants, where meeting
    /// the keyword is a Bug). Bug "Operation %1% not supported." for other kinds.
    Counted<Expression> makeExpression(const VELK::expression_t& expression,
                                       const Counted<Expression>& deadlock);
    /// The comparison (<, <=, ==, !=, >=, >) of clock terms and integers brought to the form
    /// x_i - x_j < or <= bound: one ClockExpr, a merged ClockExpr of two terms for ==, an OrExpr
    /// for !=. Bug "Cannot normalise constraint of this kind" for other kinds.
    Counted<Expression> makeConstraint(const VELK::expression_t& comparison);

    // ---- Processes, locations and edges (process_compilation.cpp).

    /// Compiles the process of symbol (its process node or one of its expansion levels) with
    /// arguments holding the values of the free parameters chosen so far: one runtime process
    /// per combination of values, named name(v1,...,vk) when it has free parameters, with its
    /// parameters, locals, locations and edges. The parent of the innermost level is current
    /// afterwards.
    void compileProcess(std::string name, Symbol* symbol, std::vector<int32_t>& arguments);
    /// The variable and the runtime record of the location of symbol, in the most recently added
    /// process: invariant, cost rate, clock rates, the location variable (whose index becomes
    /// the symbol's absolute offset, whatever temporaries the invariant made before it).
    void compileLocation(Symbol* location);
    /// The runtime edge of a model edge of process (without select variables): the guard split
    /// into the whole guard as discrete part and its clock part, the update and the
    /// synchronisation with every channel value it can yield.
    Counted<Edge> compileEdge(Process* process, const VELK::edge_t& edge);
    /// The clock part of a guard: its conjuncts of guard or invariant type that are no integer
    /// or boolean, joined again by conjunctions at (0, -1); empty when there are none.
    static VELK::expression_t extractClockGuard(const VELK::expression_t& guard);
    /// Adds the values of the variables (channel constants) at the pairs' absolute indices.
    void collectChannelValues(const ExpressionAnalyser::PairSet& pairs, std::set<int>& values) const;

    // ---- Channel priorities (priority_compilation.cpp).

    /// Fills the system's channel priority matrix from the model's channel priority
    /// declarations and checks it: CompileError "Incosistent priorities for channels %1% and
    /// %2%" at (0, -1) for a cycle, CompileError "Too many channel priority classes: ..." at
    /// the declaration that sets too many apart. Under QUORVA_FORCE_FULL_PRIORITY_ORDER one
    /// declaration only (CompileError otherwise), default placed directly below its head unless
    /// named, and Bug "Priority-order not total" when the order is not total.
    void compilePriorities();

    // ---- Functions and runtime expressions (function_generation.cpp).

    /// Compiles the function once: a constant holding its entry (at the function's absolute
    /// offset), its static return variable, the static variables of its parameters and body
    /// variables, then its body, closed by a return for a void function.
    void compileFunction(Symbol* function);
    /// Value code of expression ended by halt, as a runtime expression with its read and
    /// written variables; with QUORVA_COMPILE_ONLY a row of the "expressions" dump.
    Counted<Expression> compileExpression(const VELK::expression_t& expression);
    /// The same for an update, run for its effect; its reads leave out what it denotes.
    Counted<Expression> compileUpdate(const VELK::expression_t& expression);
    /// Compiles every (guard, measure) entry and appends it to the system's progress measures.
    void compileProgressMeasures(const std::list<VELK::progress_t>& measures);
    /// The static variables of a function parameter, a body variable or (iteration) the
    /// variable of an iteration, which gets none when its range is empty (it is never set).
    void allocateLocal(const std::string& prefix, Symbol* local, bool iteration);
    /// Emits the initialisation of a block-local variable from initialiser, or from its
    /// default one when initialiser is empty; run each time the block is entered.
    void initialiseLocal(Symbol* variable, const VELK::expression_t& initialiser);

    // ---- Declarations and variables (declarations.cpp).

    /// Creates the runtime variables of symbol (named prefix + its name) from the prepared
    /// initial values: constants, clocks, channels, state, meta or (isStatic) static integers
    /// and booleans, bit arrays, records and arrays element by element; compiles functions.
    /// Sets its absolute offset and size. CompileError "Upper bound must be larger than lower
    /// bound" and "Initial value out of range" at the declared type's range.
    void compileVariable(const std::string& prefix, Symbol* symbol, bool isStatic);
    /// Compiles a query block in a new scope under the current one, which stays current: its
    /// variables (all integers and booleans static), then its statements ended by halt. The
    /// entry of the statements.
    int32_t compileDeclarations(VELK::BlockStatement* block);

    /// The shared runtime constant of value. Appends "push value, halt" to the program each
    /// time, at the source range (0, -1).
    Counted<Expression> makeConstant(int32_t value);

    // ---- Statements of function bodies and query blocks, in slot order.

    /// Emits nothing; 0.
    int visitEmptyStatement(VELK::EmptyStatement* statement) override;
    int visitExprStatement(VELK::ExprStatement* statement) override;
    int visitAssertStatement(VELK::AssertStatement* statement) override;
    int visitForStatement(VELK::ForStatement* statement) override;
    int visitIterationStatement(VELK::IterationStatement* statement) override;
    int visitWhileStatement(VELK::WhileStatement* statement) override;
    int visitDoWhileStatement(VELK::DoWhileStatement* statement) override;
    int visitBlockStatement(VELK::BlockStatement* statement) override;
    /// Refused, as are case, default, break and continue: the scanner has no keywords for them,
    /// so meeting one is an internal error. Bug "Not implemented".
    int visitSwitchStatement(VELK::SwitchStatement* statement) override;
    int visitCaseStatement(VELK::CaseStatement* statement) override;
    int visitDefaultStatement(VELK::DefaultStatement* statement) override;
    int visitIfStatement(VELK::IfStatement* statement) override;
    int visitBreakStatement(VELK::BreakStatement* statement) override;
    int visitContinueStatement(VELK::ContinueStatement* statement) override;
    int visitReturnStatement(VELK::ReturnStatement* statement) override;

private:
    /// Ends the code at entry with halt and wraps it with reads (plus what expression reads)
    /// and what it writes; records its compile-only row.
    Counted<Expression> finishExpression(int32_t entry, const VELK::expression_t& expression,
                                         ExpressionAnalyser::IndexSet reads);
    // ---- The compile driver (compile_driver.cpp).

    /// The steps of compile after the set-up.
    void compileModel();
    /// The number of location instances of the model's processes, expansions counted; empty
    /// parameter ranges count 0. CompileError "Cannot handle systems with more than 65535
    /// locations" at (0, -1) above that.
    size_t countLocations() const;
    /// The symbol tree below the current scope, the variable layout and the listing.
    void writeDebugDump(std::ostream& out) const;
    /// The sections of the compile-only dump.
    void writeCompileOnlyDump(std::ostream& out) const;

    // ---- Processes (process_compilation.cpp).

    /// The processes of the innermost level s, all free parameters having values.
    void compileProcessInstance(const std::string& name, Symbol* s, const std::vector<int32_t>& arguments);
    /// Appends the edges of edge, one per combination of select values (the first select
    /// variable fastest; none when a select range is empty), all numbered number.
    void compileEdgeExpansions(Process* process, const VELK::edge_t& edge, int32_t number,
                               std::vector<Counted<Edge>>& edges);
    /// The variable index of the location record's layout node in the current scope.
    uint32_t locationVariableOf(const VELK::location_t* location) const;

    /// True when expression is, or holds anywhere, a plain assignment to a clock whose right
    /// side may be above 0. Compound assignments are only searched.
    bool assignsPositiveToClock(const VELK::expression_t& expression) const;

    // ---- Shared by the code generators.

    /// The "%s[%d]" name of element index of the array named array, cut at 255 characters.
    static std::string elementName(const std::string& array, int32_t index);
    /// The first child of an array, reference or function node: its element, the referenced
    /// object or its result; Bug when the type of that has no layout.
    static Symbol* innerOf(const Symbol* node);
    /// True when the wrapper chain of type holds a range.
    static bool hasRange(const VELK::type_t& type);
    /// The source range of the declared type: of the first node on its wrapper chain that has
    /// one (prefixes re-applied to elements and fields have none).
    static VELK::source_range_t declaredAt(const VELK::type_t& type);
    /// The evaluated (lower, upper) bounds of the first range on the wrapper chain of type,
    /// (0, 1) for a boolean without one; Bug for any other type without one.
    std::pair<int32_t, int32_t> evaluateRange(const VELK::type_t& type);
    /// True when type has a range whose evaluated upper bound lies below the lower one.
    bool hasEmptyRange(const VELK::type_t& type);
    /// evaluateBounds of a node of the subtree of declaration.
    void evaluateBoundsOf(Symbol* symbol, const Symbol* declaration);
    /// CompileError "The declaration of %1% is too large: more than %2% variables" at the
    /// declared type when variables exceeds maxLayoutVariables.
    static void checkLayoutSize(uint64_t variables, const Symbol* declaration);
    /// CompileError "The %1% expands to %2% %3%, more than the %4% supported" at the range
    /// when count exceeds maxExpansion.
    static void checkExpansion(uint64_t count, const char* construct, const char* unit,
                               const VELK::source_range_t& at);
    /// Checks a quantifier of count values, counting the instances of the quantifiers around it
    /// (nested ones multiply), and counts it as enclosing while the returned scope lives.
    class QuantifierScope
    {
    public:
        QuantifierScope(uint64_t& enclosing, uint64_t count) : enclosing(enclosing), saved(enclosing)
        {
            enclosing *= count;
        }
        ~QuantifierScope() { enclosing = saved; }
        QuantifierScope(const QuantifierScope&) = delete;
        QuantifierScope& operator=(const QuantifierScope&) = delete;

    private:
        uint64_t& enclosing;
        uint64_t saved;
    };
    /// Also counts its count copies of body against the model's expansion budget.
    QuantifierScope enterQuantifier(uint64_t count, const VELK::expression_t& body,
                                    const VELK::source_range_t& at);
    /// Counts instances copies of partsEach parts against the model's expansion budget:
    /// CompileError "The %1% brings the model's expansions to %2% parts, more than the %3%
    /// supported" at the range when the sum would exceed maxExpandedParts. A query counts from
    /// what the model used, on its own.
    void chargeExpansion(uint64_t instances, uint64_t partsEach, const char* construct,
                         const VELK::source_range_t& at);
    /// The number of nodes of expression (0 for an empty one).
    static uint64_t partsOf(const VELK::expression_t& expression);
    /// The index of the static variable that holds, during a call of function, the index of
    /// the caller's result temporary: the one after the function's entry constant.
    static int32_t returnVariableOf(const Symbol* function);
    /// Emits one instruction at the source range of expression (at (0, -1) inside the code of
    /// a clock constraint).
    void emit(const VELK::expression_t& at, Opcode opcode, int32_t a = 0, int32_t b = 0);
    /// The same at an explicit range.
    void emitAt(const VELK::source_range_t& range, Opcode opcode, int32_t a = 0, int32_t b = 0,
                int32_t c = 0);
    /// Emits a jmp or jmpz whose target is patched later; the index of its target word.
    int32_t emitJump(const VELK::source_range_t& range, Opcode opcode);
    /// Patches the target word of a jump to the current address.
    void land(int32_t targetWord);
    /// The node of the symbol in the current scope; Bug when it has none.
    Symbol* resolveInScope(const VELK::symbol_t& symbol) const;

    // ---- Expression code generation, one rule family each (expression_generation.cpp).

    Symbol* generateOperator(const VELK::expression_t& expression);
    void generateLogical(const VELK::expression_t& expression);
    void generateQuantifier(const VELK::expression_t& expression);
    void generateEquality(const VELK::expression_t& expression);
    Symbol* generateIdentifier(const VELK::expression_t& expression);
    Symbol* generateElement(const VELK::expression_t& expression);
    Symbol* generateField(const VELK::expression_t& expression);
    Symbol* generateAssignment(const VELK::expression_t& expression);
    Symbol* generateCompoundAssignment(const VELK::expression_t& expression);
    Symbol* generateIncrement(const VELK::expression_t& expression);
    Symbol* generateInlineIf(const VELK::expression_t& expression);
    void generateList(const VELK::expression_t& expression);
    void generateClockConstraint(const VELK::expression_t& expression);
    /// Leaves the words of one argument for parameter (value words, or the index of the
    /// variable a reference parameter names); their number.
    uint32_t generateArgument(const VELK::expression_t& argument, Symbol* parameter);
    Symbol* generateCall(const VELK::expression_t& expression);
    /// Moves the words of a value on the stack into as many fresh unnamed static variables;
    /// leaves the index of the first.
    void storeInFreshVariables(const VELK::expression_t& at, uint32_t words);

    // ---- Variables of declarations (declarations.cpp).

    /// Whether symbol makes one variable of its own name: an integer, scalar, boolean or channel.
    static bool isScalar(const Symbol* symbol);
    /// compileVariable of a scalar symbol under name.
    void compileScalar(const Counted<VariableName>& name, Symbol* symbol, bool isStatic);
    /// The count variables of a scalar symbol, or of the count elements of an array of them
    /// (bits: as a bit array), as one record named names; consumes one initial value each
    /// except for channels. The record when its variables go to the scalarset information
    /// (state and meta variables), else null.
    Variable* compileScalars(const Counted<VariableName>& names, Symbol* symbol, uint32_t count, bool isStatic,
                             bool bits);
    /// Adds count channels of type to the channel table and the constants of their identifiers.
    void addChannels(const Counted<VariableName>& names, const VELK::type_t& type, uint32_t count);
    void compileArray(const std::string& name, Symbol* array, bool isStatic);
    /// Constants, static (isStatic), meta or state variables of the values, by the type's
    /// prefixes, in one record; the record of state and meta variables, else null.
    Variable* addScalarVariables(const Counted<VariableName>& names, const VELK::type_t& type, int32_t lower,
                                 int32_t upper, std::vector<int32_t> values, bool isStatic, bool bits);
    /// Reports a state or meta variable of type to the scalarset information.
    void reportToScalarsets(const VELK::type_t& type, Variable* variable);
    /// Whether an array of type packs its booleans into bits (a non-constant boolean array
    /// outside static variables).
    static bool packsBits(const VELK::type_t& type, bool isStatic);
    /// The admissible range of an integer, scalar or boolean type: its evaluated range, 0..1
    /// for a boolean, the whole 32 bits otherwise. CompileError "Upper bound must be larger
    /// than lower bound" at the declared type for an empty range.
    FieldRange scalarRange(const VELK::type_t& type);

    // ---- Arrays of records and nested arrays as one record (record_arrays.cpp).

    /// One variable of an array's element: an integer, scalar or boolean reached through
    /// records and arrays, and what its name adds to the element's (".x", "[2].y").
    struct ElementField
    {
        std::string suffix;
        Symbol* symbol;
    };
    /// Appends the variables of node (laid out by evaluateBounds) in layout order, suffix before
    /// each of their names; false when node holds anything else (a clock, a channel, a
    /// reference, a bit array) or more than maxRecordFields variables.
    bool collectFields(Symbol* node, const std::string& suffix, bool isStatic, std::vector<ElementField>& fields);
    /// compileVariable of an array whose element holds several variables, or nests arrays, as
    /// one record: when the element's variables are all of one storage (constants, static,
    /// meta or state variables) and none reaches the scalarset information. False, and nothing
    /// made or consumed, otherwise.
    bool compileRecordArray(const std::string& name, Symbol* array, bool isStatic);
    /// Whether compiling element (laid out by evaluateBounds) reports variables to the scalarset
    /// information: an open dimension is indexed by a scalarset, or element holds one.
    bool reachesScalarsets(const Symbol* element) const;
    /// Whether node, its fields or its elements at any depth hold a variable of a scalarset type
    /// or an array dimension indexed by a scalarset.
    static bool holdsScalarset(const Symbol* node);
    /// allocateStatic of an array as one record of static variables, each starting at the
    /// lower end of its range; false, and nothing made, when its element holds other variables.
    /// Scalarsets do not matter here: static variables lie outside the state, and the symmetry
    /// reduction never permutes them.
    bool allocateStaticArray(const std::string& name, Symbol* array);
    /// Whether no name of the array's elements is long enough for the element-name pattern to
    /// cut it, so that the names one record forms are those elementName gives.
    static bool namesFitUncut(const std::string& name, const std::vector<ElementField>& fields);
    /// The names of the array's elements from its lower bound on, as one record.
    Counted<VariableName> arrayNames(const std::string& name, const Symbol* array,
                                     const std::vector<ElementField>& fields) const;
    /// Gives element and its subtree the offsets of the array's last element, whose first
    /// variable has table index last, as compiling the elements one by one leaves them.
    static void placeLastElement(Symbol* element, uint32_t last);
    /// Local arrays of at most this many words are set by a push per word.
    static constexpr uint64_t pushedArrayWords = 16;
    /// The code that sets a local array without initialiser of more than pushedArrayWords words
    /// to its default value: the first element's words, then copies of the elements stored so
    /// far onto the next ones, doubling. Emits nothing and answers false for a shorter array.
    bool initialiseDefaultArray(Symbol* array);

    // Member order is release order backwards: the initial values go first, then the analyser,
    // the program, the system and the scope tree, and the scalarset information last.
    ScalarsetInfo scalarsetInfo;
    VELK::TimedAutomataSystem* model;
    Counted<Symbol> rootScope;  // owns the scope tree; scopes are plain pointers into it
    Counted<System> system;
    Counted<Program> program;
    Counted<ExpressionAnalyser> analyser;
    Symbol* currentScope = nullptr;
    std::vector<int32_t> initialValues;
    size_t cursor = 0;

    // Code generation state: the function whose body is being compiled, and whether the code
    // of a clock constraint is being emitted (its instructions carry the range (0, -1)).
    Symbol* currentFunction = nullptr;
    bool constraintCode = false;
    // Instances of the quantifiers around the one being expanded.
    uint64_t enclosingQuantifierInstances = 1;
    // Parts the expansions have added so far (see maxExpandedParts); once the model is
    // compiled, a query adds to the model's sum only while it compiles.
    uint64_t expandedParts = 0;
    bool modelCompiled = false;
    bool compilingQuery = false;
};

#endif
