#ifndef QUORVA_TESTS_LANG_CORE_MODEL_FIXTURE_H
#define QUORVA_TESTS_LANG_CORE_MODEL_FIXTURE_H

// Builds models through the model API the way the readers do, so that the model, its
// statements and the type checker can be tested without parsing any text.

#include "lang/core/expression.h"
#include "lang/core/statement.h"
#include "lang/core/symbols.h"
#include "lang/core/system.h"
#include "lang/core/type.h"

#include <string>
#include <utility>
#include <vector>

namespace fixture {
/// A declared parameter or field: its type and its name.
using Declared = std::pair<VELK::type_t, std::string>;

/// The source range (start, end).
VELK::source_range_t at(int start, int end);

/// Types, all without source text.
VELK::type_t intType();
VELK::type_t boolType();
VELK::type_t clockType();
VELK::type_t chanType();
VELK::type_t voidType();
/// int[lower, upper].
VELK::type_t rangedInt(int lower, int upper);
/// const type.
VELK::type_t constOf(const VELK::type_t& type);
/// A reference (&) to type.
VELK::type_t refOf(const VELK::type_t& type);
/// type[size]: an array over the index range 0..size-1.
VELK::type_t arrayOf(const VELK::type_t& element, int size);

// Expressions, all at source range (0, -1) unless one is given.
/// The integer constant value.
VELK::expression_t num(int value);
/// An identifier of symbol.
VELK::expression_t id(const VELK::symbol_t& symbol);
/// A two-operand expression of the expression kind.
VELK::expression_t binary(int kind, const VELK::expression_t& a, const VELK::expression_t& b,
                          const VELK::source_range_t& position = VELK::source_range_t());
/// target = value.
VELK::expression_t assign(const VELK::symbol_t& target, const VELK::expression_t& value);
/// function(arguments...).
VELK::expression_t call(const VELK::symbol_t& function, const std::vector<VELK::expression_t>& arguments);

/// Builds one function body the way the statement builder does: the body block's frame is a
/// child of the declaring block's frame and holds the parameters first; locals are declared
/// in the current block's frame with their variable record and listed with the function.
class FunctionBuilder
{
public:
    /// Declares function name in block with the result type and parameters.
    FunctionBuilder(VELK::TimedAutomataSystem& system, VELK::declarations_t* block,
                    const VELK::type_t& result, const std::string& name,
                    const std::vector<Declared>& parameters);
    /// Closes the nested blocks still open.
    ~FunctionBuilder();
    FunctionBuilder(const FunctionBuilder&) = delete;
    FunctionBuilder& operator=(const FunctionBuilder&) = delete;
    /// The function's record; its body is owned by the record.
    VELK::function_t* record() const { return function; }
    /// The function's symbol.
    VELK::symbol_t symbol() const { return function->uid; }
    /// Parameter i.
    VELK::symbol_t parameter(uint32_t i) const;
    /// Declares a local variable in the current block.
    VELK::symbol_t local(const VELK::type_t& type, const std::string& name,
                         const VELK::expression_t& init = VELK::expression_t());
    /// Appends a statement to the current block, which takes it over.
    FunctionBuilder& add(VELK::Statement* statement);
    /// Opens a nested block on a child frame of the current one.
    FunctionBuilder& open();
    /// Closes the current nested block and appends it to the enclosing one.
    FunctionBuilder& close();
    /// The current block.
    VELK::BlockStatement* current() const { return blocks.back(); }

private:
    VELK::TimedAutomataSystem& system;
    VELK::function_t* function{nullptr};
    std::vector<VELK::BlockStatement*> blocks;
};

/// Fills a model through its API in the order in which the readers declare things.
class ModelBuilder
{
public:
    /// Wraps system and records a first source position (position 0, line 1).
    explicit ModelBuilder(VELK::TimedAutomataSystem& system);

    VELK::TimedAutomataSystem& system;

    /// Declares a global variable and returns its symbol.
    VELK::symbol_t global(const VELK::type_t& type, const std::string& name,
                          const VELK::expression_t& init = VELK::expression_t());
    /// The global symbol that name resolves to (null when there is none).
    VELK::symbol_t lookup(const std::string& name) const;
    /// Adds a template with the given parameters.
    VELK::template_t* templ(const std::string& name, const std::vector<Declared>& parameters = {});
    /// The symbol that name resolves to in the template's frame (null when none).
    VELK::symbol_t lookup(const VELK::template_t* templ, const std::string& name) const;
    /// Declares a local variable of the template and returns its symbol.
    VELK::symbol_t local(VELK::template_t* templ, const VELK::type_t& type, const std::string& name,
                         const VELK::expression_t& init = VELK::expression_t());
    /// Adds a location; the first one added to a template becomes its initial location.
    VELK::location_t* location(VELK::template_t* templ, const std::string& name,
                               const VELK::expression_t& invariant = VELK::expression_t());
    /// Adds an edge with a select frame; an empty guard or update becomes the constant 1.
    VELK::edge_t* edge(VELK::template_t* templ, VELK::location_t* source, VELK::location_t* target,
                       const VELK::expression_t& guard = VELK::expression_t(),
                       const VELK::expression_t& update = VELK::expression_t(),
                       const VELK::expression_t& sync = VELK::expression_t());
    /// Instantiates base with the free parameters and the arguments.
    VELK::instance_t* instance(const std::string& name, VELK::instance_t& base,
                               const std::vector<Declared>& freeParameters,
                               const std::vector<VELK::expression_t>& arguments);
    /// Puts instance on the system line at the priority level.
    VELK::instance_t* process(VELK::instance_t& instance, int level = 0);
    /// Starts a function declared in block (the globals when null).
    FunctionBuilder function(VELK::declarations_t* block, const VELK::type_t& result, const std::string& name,
                             const std::vector<Declared>& parameters = {});
};
}  // namespace fixture

#endif  // QUORVA_TESTS_LANG_CORE_MODEL_FIXTURE_H
