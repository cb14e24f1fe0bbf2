// Expressions of the model language: kinds, the shared node handle, analyses, text, factories.

#ifndef QUORVA_LANG_CORE_EXPRESSION_H
#define QUORVA_LANG_CORE_EXPRESSION_H

#include "lang/core/handles.h"
#include "lang/core/symbols.h"
#include "lang/core/text_buffer.h"
#include "lang/core/type.h"

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

namespace VELK {
/// Kind codes of expression nodes (separate from the type kinds; some numbers coincide).
namespace ExprKind {
enum kind_t : int32_t
{
    PLUS = 0,
    MINUS = 1,
    MULT = 2,
    DIV = 3,
    MOD = 4,
    BITWISE_AND = 5,
    BITWISE_OR = 6,
    XOR = 7,
    LSHIFT = 8,
    RSHIFT = 9,
    AND = 10,
    OR = 11,
    MIN = 12,
    MAX = 13,
    RATE = 14,  ///< rate of the clock in sub 0
    LT = 20,
    LEQ = 21,
    EQ = 22,
    NEQ = 23,
    GEQ = 24,
    GT = 25,
    NOT = 30,
    FORALL = 31,  ///< sub 0 the bound identifier, sub 1 the body
    EXISTS = 32,  ///< as FORALL
    ASSIGN = 40,
    ASSPLUS = 41,
    ASSMINUS = 42,
    ASSDIV = 43,
    ASSMOD = 44,
    ASSMULT = 45,
    ASSAND = 46,
    ASSOR = 47,
    ASSXOR = 48,
    ASSLSHIFT = 49,
    ASSRSHIFT = 50,
    EF = 60,
    EG = 61,
    AF = 62,
    AG = 63,
    LEADSTO = 64,  ///< sub 0 leads to sub 1
    UNTIL = 65,
    WEAK_UNTIL = 66,  ///< three subs, the third not written
    EF2 = 67,
    EG2 = 68,
    AF2 = 69,
    AG2 = 70,  ///< sub 0 the formula, sub 1 a path
    AG_MULT = 71,
    EF_MULT = 72,
    EF_PLUS = 73,
    AG_PLUS = 74,
    CONTROL = 80,
    CONTROL_EF = 81,
    CONTROL_T = 82,  ///< subs 0, 1 parameters, sub 2 the formula
    ID = 512,        ///< reference to the node's symbol
    NAT = 513,       ///< integer constant held in the value
    ARRAY = 514,     ///< sub 0 the array, sub 1 the index
    POST_INCREMENT = 515,
    PRE_INCREMENT = 516,
    POST_DECREMENT = 517,
    PRE_DECREMENT = 518,
    NEGATE = 519,
    LIST = 520,       ///< value = the number of elements
    DOT = 521,        ///< field with index value of the record in sub 0
    INLINE_IF = 522,  ///< sub 0 ? sub 1 : sub 2
    COMMA = 523,
    SYNC = 525,  ///< channel in sub 0; value 1 sends, 0 receives
    DEADLOCK = 526,
    CALL = 527  ///< sub 0 the function, then the arguments; value = subs
};
}

/// The part of a declared function's record that expression analysis reads: the function's
/// own symbol and the symbols its body may write and read. The model's function record
/// derives from this structure (first and only base, no virtual operations), so the data
/// pointer of a function symbol can be read as one.
struct function_effects_t
{
    symbol_t uid;                ///< the function's symbol (a FUNCTION type)
    std::set<symbol_t> changes;  ///< symbols the body may write
    std::set<symbol_t> depends;  ///< symbols the body reads
};

/// Handle to a shared expression node: a kind, a source range, a value, a symbol (for ID), a
/// type and an owned array of sub-expression handles. Copying shares the node; setType and
/// assignment through operator[] act on the shared node and show through every handle.
class expression_t
{
public:
    /// The empty handle.
    expression_t();
    /// A new node of the kind and source range: value 0, no symbol, no type, no subs.
    expression_t(int kind, const source_range_t& position);
    /// Shares the other node.
    expression_t(const expression_t& other);
    /// Releases this share; the last share releases the node and its subs.
    ~expression_t();
    /// Shares the other node, then releases the old one (self-assignment is safe).
    expression_t& operator=(const expression_t& other);

    /// True when both handles hold the same node, or both are empty (never structural).
    bool operator==(const expression_t& other) const;
    /// Node identity order; false when either handle is empty, so keep empty handles out
    ///  of ordered containers.
    bool operator<(const expression_t& other) const;

    /// True when the handle holds no node.
    bool empty() const;
    /// The kind code. Needs a node.
    int getKind() const;
    /// The source range. Needs a node.
    const source_range_t& getPosition() const;
    /// The value field (constant, field index, sync direction, LIST or CALL size).
    int getValue() const;
    /// The number of sub-expressions the kind has (the value for LIST and CALL); 0 for
    ///  the empty handle and for codes that are no kind.
    int getSize() const;
    /// The slot of sub-expression i, assignable; throws std::out_of_range when the node
    ///  has no such slot.
    expression_t& operator[](int i);
    /// The slot of sub-expression i; throws std::out_of_range when there is no such slot.
    const expression_t& operator[](int i) const;
    /// A copy of sub-expression i; the empty handle when the node has no such slot.
    expression_t get(int i) const;
    /// The node's type (empty until set). Needs a node.
    type_t getType() const;
    /// The nesting depth of the node as built: 1 + the deepest of its sub-expressions and
    ///  of the type it was created with (type_t::getDepth); 0 for the empty handle. It
    ///  bounds the recursion of every walk over the tree. Later setType and assignment
    ///  through operator[] leave it as it was.
    int getDepth() const;
    /// Replaces the node's type, seen by every handle on the node. Needs a node.
    void setType(const type_t& type);

    // Analysis.

    /// The symbol the expression designates as an lvalue (a[i].f = 3 designates a), or
    ///  the empty symbol.
    symbol_t getSymbol() const;
    /// Inserts every symbol the expression may designate as an lvalue.
    void collectLvalueSymbols(std::set<symbol_t>& symbols) const;
    /// True when a symbol of collectLvalueSymbols is in symbols.
    bool designatesAny(const std::set<symbol_t>& symbols) const;
    /// Inserts every symbol that evaluating the expression may change, including the
    ///  effects of called functions and arguments to non-constant reference parameters.
    void collectWrittenSymbols(std::set<symbol_t>& symbols) const;
    /// True when evaluating the expression may change a symbol.
    bool hasSideEffect() const;
    /// True when a symbol of collectWrittenSymbols is in symbols.
    bool changesAny(const std::set<symbol_t>& symbols) const;
    /// Inserts every symbol that evaluating the expression may read, including the
    ///  dependencies of called functions.
    void collectReadSymbols(std::set<symbol_t>& symbols) const;
    /// True when a symbol of collectReadSymbols is in symbols.
    bool dependsOn(const std::set<symbol_t>& symbols) const;
    /// Structural equality of kind, value, symbol and subs (types and ranges ignored).
    bool equal(const expression_t& other) const;
    /// A new node like this one whose sub-expressions are shared with this one.
    expression_t clone() const;
    /// This expression with every identifier of symbol replaced by expression; nodes with
    ///  sub-expressions are copied, leaves are shared.
    expression_t subst(const symbol_t& symbol, const expression_t& expression) const;

    // Text.

    /// The precedence of a kind (higher binds tighter); throws std::runtime_error
    ///  "Strange expression" for a code that is no kind.
    static int getPrecedence(int kind);
    /// The precedence of the node's kind. Needs a node.
    int getPrecedence() const;
    /// The text with the fewest parentheses; old selects the old syntax (" := ").
    ///  The empty handle gives the empty string.
    std::string toString(bool old = false) const;
    /// Appends the text to the buffer (the working step of toString).
    void appendText(bool old, TextBuffer& buffer) const;

    // Factories; each returns a new node with source range position.

    /// An ID of symbol, typed with the symbol's type (empty for the empty symbol).
    static expression_t createIdentifier(const symbol_t& symbol, const source_range_t& position);
    /// A NAT holding value, of type int.
    static expression_t createConstant(int value, const source_range_t& position);
    /// The DEADLOCK predicate, of type constraint.
    static expression_t createDeadlock(const source_range_t& position);
    /// A SYNC on channel; direction 1 sends ("!"), 0 receives ("?"). Untyped.
    static expression_t createSync(const expression_t& channel, int direction,
                                   const source_range_t& position);
    /// A DOT selecting field fieldIndex of record.
    static expression_t createDot(const expression_t& record, int fieldIndex, const source_range_t& position,
                                  const type_t& type = type_t());
    /// A node of the kind with one sub-expression.
    static expression_t createUnary(int kind, const expression_t& a, const source_range_t& position,
                                    const type_t& type = type_t());
    /// A node of the kind with two sub-expressions in the order given.
    static expression_t createBinary(int kind, const expression_t& a, const expression_t& b,
                                     const source_range_t& position, const type_t& type = type_t());
    /// A node of the kind with three sub-expressions in the order given.
    static expression_t createTernary(int kind, const expression_t& a, const expression_t& b,
                                      const expression_t& c, const source_range_t& position,
                                      const type_t& type = type_t());
    /// A node of the kind with the given sub-expressions; its value is their number.
    static expression_t createNary(int kind, const std::vector<expression_t>& subs,
                                   const source_range_t& position, const type_t& type = type_t());

private:
    struct expression_data;
    expression_data* data;

    int slotCount() const;
    void refreshDepth();
    const symbol_t& nodeSymbol() const;
    void setSubs(const expression_t* subs, int count);
    void appendOperand(bool old, TextBuffer& buffer, int i, int parentPrecedence, bool loose) const;
    void appendBinary(bool old, TextBuffer& buffer, int precedence, const char* op) const;
    void appendArguments(bool old, TextBuffer& buffer, int first) const;
};

/// Writes the text of the expression in the new syntax.
std::ostream& operator<<(std::ostream& os, const expression_t& expression);
}

#endif
