// The compiler's symbol table: a tree of scopes and declared objects with their variable layout.
#ifndef QUORVA_COMPILER_SYMBOL_H
#define QUORVA_COMPILER_SYMBOL_H

#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "base/object.h"
#include "lang/core/expression.h"
#include "lang/core/statement_visitor.h"
#include "lang/core/symbols.h"
#include "lang/core/type.h"
#include "runtime/counted.h"

namespace VELK {
struct instance_t;
}

/// The most variables, and the most layout nodes, that the declaration of one object may
/// take. Records nested through shared typedefs double in size at every level, so without a
/// cap a short model could ask for more memory than any machine has.
constexpr uint32_t maxLayoutVariables = uint32_t{1} << 24;

/// One node of the compiler's symbol table. Scopes (the root, processes, functions, query
/// blocks) resolve model symbols from the inside out; every declared object has a subtree that
/// mirrors its type and records where its runtime variables lie: the node covers size
/// consecutive slots of the System's variable table from its absolute offset on.
///
/// Layout: record fields follow each other in field order; an array has one child, its
/// element, standing for every element (element k lies at the array's absolute offset +
/// (k - lower bound) * element size); a process with k free parameters has a chain of k
/// expansion levels below it, the node and each level but the innermost carrying the range of
/// one free parameter, the innermost holding the parameters and locals; a function's first
/// child is its result ("return value"), followed by its parameters and body variables.
///
/// A node holds counted references to its first child and its next sibling, so releasing a
/// node releases its subtree and the later siblings nobody else holds.
class Symbol : public base::Object, public VELK::AbstractStatementVisitor
{
public:
    /// An empty node: no name, type, expression, flags, bounds, size, id, offset, model
    ///  symbol, record, children or parent.
    Symbol() = default;
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;

    /// Appends a new child with the name and type, and nothing else set; returns it.
    Symbol* addChild(const std::string& name, const VELK::type_t& type);
    /// Appends the subtree that the type calls for (references, scalars, arrays, records,
    ///  processes with their expansion levels, functions with their bodies' variables) with
    ///  record as the declaring model record (variable_t, function_t, location_t or instance_t,
    ///  as the symbol's data holds it; may be null). Returns the new node, or null for void
    ///  (a node is still added) and for kinds without a layout (nothing added). A process type
    ///  needs its instance record. CompileError at the declared type when the subtree would
    ///  have more than maxLayoutVariables nodes; nothing is added then.
    Symbol* addTypedChild(const std::string& name, const VELK::type_t& type, void* record);
    /// addTypedChild for every symbol of the frame, in order; each node made gets the
    ///  symbol's position as id and the symbol as model symbol.
    void addFrame(const VELK::frame_t& frame);

    /// The first child standing for the model symbol, searched here and then in each
    ///  enclosing scope (direct children only); null when none does or the symbol is empty.
    Symbol* resolve(const VELK::symbol_t& symbol) const;
    /// The first child with the id (a record's field number), or null.
    Symbol* findChildById(int32_t id) const;

    /// The index of the node's first variable: its offset plus those of all its ancestors.
    uint32_t absoluteOffset() const;
    /// Sets the offset so that the absolute offset becomes absolute.
    void setAbsoluteOffset(uint32_t absolute);

    /// Writes the subtree, one line per node and four more blanks of indentation per level:
    ///  prefix "name: 'n', array: lo to hi, size: s, offset: o, ref: 0|1, type: t".
    void dump(const std::string& prefix = "", std::ostream& out = std::cout) const;

    /// Adds a child for the loop variable (its model symbol set, id 0), then visits the body.
    int visitIterationStatement(VELK::IterationStatement* statement) override;
    /// Adds the block's frame, then visits its statements.
    int visitBlockStatement(VELK::BlockStatement* statement) override;

    /// The declared name; empty for scopes and array elements.
    const std::string& getName() const { return name; }
    /// The declared type; null for scopes.
    const VELK::type_t& getType() const { return type; }
    /// The declaration's initialiser or a parameter's bound argument; empty otherwise.
    const VELK::expression_t& getExpression() const { return expression; }
    /// True when the expression was set from the declaration.
    bool isInitialised() const { return initialised; }
    /// Binds a parameter to value (a free parameter to the value of one expansion).
    void setExpression(const VELK::expression_t& value)
    {
        expression = value;
        initialised = true;
    }
    /// True for template parameters and flagged function parameters.
    bool isParameter() const { return parameter; }
    /// Flags the node as a function parameter.
    void setParameter(bool value) { parameter = value; }
    /// True for a reference: one slot holding the referenced object's index; its single child
    ///  describes the referenced object.
    bool isReference() const { return reference; }

    /// First index of an array, or the range of one free parameter on an expansion level.
    int32_t getLowerBound() const { return lowerBound; }
    /// Last index of an array or expansion level.
    int32_t getUpperBound() const { return upperBound; }
    /// Sets both bounds.
    void setBounds(int32_t lower, int32_t upper)
    {
        lowerBound = lower;
        upperBound = upper;
    }
    /// The number of variable slots covered.
    uint32_t getSize() const { return size; }
    void setSize(uint32_t slots) { size = slots; }
    /// The first slot relative to the parent's absolute offset.
    uint32_t getOffset() const { return offset; }
    void setOffset(uint32_t relative) { offset = relative; }

    /// The symbol's position in its frame, a field number, or a process parameter number.
    int32_t getId() const { return id; }
    /// The model symbol the node stands for; empty for scopes, elements and expansion levels.
    const VELK::symbol_t& getModelSymbol() const { return modelSymbol; }
    /// The model record that declared the node, or null.
    void* getRecord() const { return record; }

    /// The first child, or null.
    Symbol* getFirstChild() const { return firstChild.get(); }
    /// The next child of the same parent, or null.
    Symbol* getNextSibling() const { return nextSibling.get(); }
    /// The enclosing node, or null for the root.
    Symbol* getParent() const { return parent; }

private:
    /// addTypedChild without the size check, for the nodes inside a checked subtree.
    Symbol* addLayout(const std::string& name, const VELK::type_t& type, void* record);
    Symbol* addReference(const std::string& name, const VELK::type_t& type, void* record);
    Symbol* addArray(const std::string& name, const VELK::type_t& type, void* record);
    Symbol* addRecord(const std::string& name, const VELK::type_t& type, void* record);
    Symbol* addProcess(const std::string& name, const VELK::type_t& type, void* record);
    Symbol* addFunction(const std::string& name, const VELK::type_t& type, void* record);
    void addProcessSymbols(VELK::instance_t& instance);
    void takeInitialiser();
    /// Sets the model symbol the node stands for and makes resolve find the node by it.
    void setModelSymbol(const VELK::symbol_t& symbol);

    std::string name;
    VELK::type_t type;
    VELK::expression_t expression;
    bool initialised = false;
    bool parameter = false;
    bool reference = false;
    int32_t lowerBound = 0;
    int32_t upperBound = 0;
    uint32_t size = 0;
    int32_t id = 0;
    VELK::symbol_t modelSymbol;
    uint32_t offset = 0;
    void* record = nullptr;
    Counted<Symbol> firstChild;
    Counted<Symbol> nextSibling;
    Symbol* parent = nullptr;
    Symbol* lastChild = nullptr;  // appending stays constant-time in frames of many symbols
    // The children by model symbol, null while none has one. Looking each name up child by
    // child was quadratic in a scope of many declarations: 20,000 functions, each calling the
    // one before, took 10 s to resolve.
    std::unique_ptr<std::map<VELK::symbol_t, Symbol*>> childrenBySymbol;
};

#endif
