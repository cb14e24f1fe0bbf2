// Types of the model language: kinds, the shared node handle, its queries and creators.

#ifndef QUORVA_LANG_CORE_TYPE_H
#define QUORVA_LANG_CORE_TYPE_H

#include "lang/core/handles.h"

#include <boost/format/format_fwd.hpp>

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace VELK {
/// Kind codes of type nodes (separate from the expression kinds; some numbers coincide).
namespace TypeKind {
enum kind_t : int32_t
{
    RATE = 14,            ///< base: the rate of a clock
    CONST = 513,          ///< prefix: child 0 the wrapped type
    ARRAY = 514,          ///< base: child 0 the element type, child 1 the size type
    UNKNOWN = 600,        ///< base: also the empty handle and range bound holders
    VOID = 601,           ///< base
    CLOCK = 602,          ///< base
    INT = 603,            ///< base
    BOOL = 604,           ///< base
    SCALAR = 605,         ///< base
    LOCATION = 606,       ///< base
    CHANNEL = 607,        ///< base
    COST = 608,           ///< base
    INVARIANT = 609,      ///< base
    RATEINVARIANT = 610,  ///< base: an invariant that also constrains clock rates
    GUARD = 611,          ///< base
    DIFF = 612,           ///< base: a clock difference
    CONSTRAINT = 613,     ///< base
    FORMULA = 614,        ///< base
    RANGE = 650,          ///< wrapper: child 0 the ranged type, children 1, 2 the bounds
    LABEL = 651,          ///< wrapper: child 0 the named type, label 0 the name
    STRUCT = 652,         ///< base: one labelled entry per field
    REF = 654,            ///< wrapper: child 0 the referenced type
    URGENT = 655,         ///< prefix
    COMMITTED = 656,      ///< prefix
    BROADCAST = 657,      ///< prefix
    DEF = 658,            ///< base: child 0 the defined type, label 0 its name
    PROCESS = 659,        ///< base: one entry per symbol of the template frame
    FREEPROCESS = 660,    ///< base: a process with free parameters
    INSTANCE = 661,       ///< base: one entry per parameter
    META = 662,           ///< prefix
    FUNCTION = 663        ///< base: child 0 the result, then one entry per parameter
};
}

struct type_entry_t;

/// Handle to an immutable, shared type node: a kind, a source range, an expression (only on
/// range bound holders) and labelled children. The empty handle reads as kind UNKNOWN.
/// Prefix kinds and the wrappers RANGE, LABEL and REF hold the wrapped type in child 0.
class type_t
{
public:
    /// The empty handle.
    type_t();
    /// A new node of the kind and source range with size empty entries.
    type_t(int kind, const source_range_t& position, uint32_t size);
    /// Shares the other node.
    type_t(const type_t& other);
    /// Releases this share; the last share releases the node.
    ~type_t();
    /// Shares the other node, then releases the old one (self-assignment is safe).
    type_t& operator=(const type_t& other);

    /// True when both handles hold the same node (or both are empty).
    bool operator==(const type_t& other) const;
    /// True when the handles hold different nodes.
    bool operator!=(const type_t& other) const;
    /// Node identity order; the empty handle orders first.
    bool operator<(const type_t& other) const;

    // Accessors of this node itself, without unwrapping.

    /// The kind; UNKNOWN for the empty handle.
    int getKind() const;
    /// True for the empty handle or a node of kind UNKNOWN.
    bool isUnknown() const;
    /// True for the prefix kinds CONST, URGENT, COMMITTED, BROADCAST and META.
    bool isPrefix() const;
    /// The number of entries (0 for the empty handle).
    uint32_t size() const;
    /// Child i; throws std::out_of_range when i >= size().
    type_t operator[](uint32_t i) const;
    /// Child i; throws std::out_of_range when i >= size().
    type_t get(uint32_t i) const;
    /// Entry i {label, child}; throws std::out_of_range when i >= size(). Needs a node.
    const type_entry_t& getSubEntry(uint32_t i) const;
    /// The node's expression (the bound of a range bound holder, else empty). Needs a node.
    expression_t getExpression() const;
    /// The node's source range. Needs a node.
    const source_range_t& getPosition() const;
    /// The nesting depth of the node: 1 + the deepest of its children and of its
    ///  expression (expression_t::getDepth); 0 for the empty handle. It bounds the recursion
    ///  of every walk over the type.
    int getDepth() const;

    // Queries that look through wrappers along child 0.

    /// True when kind k occurs on the child-0 chain down to the first node that is
    ///  neither a prefix nor RANGE, REF or LABEL.
    bool isKind(int k) const;
    /// isKind(INT) or isKind(BOOL).
    bool isIntOrBool() const;
    /// isKind(INVARIANT) or isIntOrBool().
    bool isInvariantType() const;
    /// isKind(GUARD) or isInvariantType().
    bool isGuardType() const;
    /// isKind(CONSTRAINT) or isGuardType().
    bool isConstraintType() const;
    /// isKind(FORMULA) or isConstraintType().
    bool isFormulaType() const;
    /// False when the type is or contains a part that cannot be assigned (process,
    ///  instance, function or const). Needs a node.
    bool isAssignableType() const;
    /// True for const types and records whose fields are all constant. Needs a node.
    bool isConstant() const;
    /// The first base node on the child-0 chain (through prefixes, RANGE, REF, LABEL).
    type_t stripPrefixes() const;
    /// stripPrefixes, then the stripped element type as long as it is an array.
    type_t elementType() const;
    /// The (lower, upper) bound expressions of the first RANGE on the child-0 chain;
    ///  throws TypeException when the chain holds no range.
    std::pair<expression_t, expression_t> getRange() const;
    /// Label i of the field-bearing node (through prefixes, REF and LABEL; stops at base
    ///  kinds and RANGE); throws std::out_of_range when i is beyond its entries.
    const std::string& getLabel(uint32_t i) const;
    /// The number of entries of the field-bearing node (as for getLabel).
    uint32_t getFieldCount() const;
    /// Child 1 (the size type) of the field-bearing node (as for getLabel).
    type_t getArraySize() const;
    /// Child i of the first node that is not REF or LABEL, with the prefixes met on the way
    ///  re-applied around it (at source range (0, -1)). Needs a node.
    type_t subTypeAt(uint32_t i) const;
    /// subTypeAt(0): the element type of an array, prefixes re-applied.
    type_t subType() const;
    /// Index of the first entry of stripPrefixes() labelled name, or -1.
    int32_t findField(const std::string& name) const;

    // Rebuilt copies.

    /// A copy of the whole tree whose range bounds have symbol replaced by expression.
    type_t substitute(const symbol_t& symbol, const expression_t& expression) const;
    /// A copy of the whole tree in which LABEL nodes labelled from get the label to.
    type_t renameSymbol(const std::string& from, const std::string& to) const;

    /// The text form, e.g. (range (int) "0" "4"); "unknown" for the empty handle.
    std::string toString() const;

    // Creators; position is the source range of the new node.

    /// A node of the kind without entries.
    static type_t makeLeaf(int kind, const source_range_t& position = source_range_t());
    /// A prefix or wrapper node of the kind around type.
    static type_t createPrefix(const type_t& type, int kind,
                               const source_range_t& position = source_range_t());
    /// A LABEL node naming type.
    static type_t createLabel(const type_t& type, const std::string& name,
                              const source_range_t& position = source_range_t());
    /// A DEF node defining name as type.
    static type_t createTypedef(const std::string& name, const type_t& type,
                                const source_range_t& position = source_range_t());
    /// An ARRAY node of element over the size (index) type.
    static type_t createArray(const type_t& element, const type_t& size,
                              const source_range_t& position = source_range_t());
    /// A RANGE node over type with the two bounds held by new UNKNOWN bound holders.
    static type_t createRange(const type_t& type, const expression_t& lower, const expression_t& upper,
                              const source_range_t& position = source_range_t());
    /// A STRUCT node with field i = (names[i], types[i]); names needs as many entries.
    static type_t createRecord(const std::vector<type_t>& types, const std::vector<std::string>& names,
                               const source_range_t& position = source_range_t());
    /// A FUNCTION node: child 0 result, entry i+1 = (names[i], types[i]).
    static type_t createFunction(const type_t& result, const std::vector<type_t>& types,
                                 const std::vector<std::string>& names,
                                 const source_range_t& position = source_range_t());
    /// A PROCESS node with one entry (name, type) per symbol of the frame, in order.
    static type_t createProcess(const frame_t& frame, const source_range_t& position = source_range_t());
    /// An INSTANCE node with one entry (name, type) per parameter in the frame.
    static type_t createInstance(const frame_t& parameters,
                                 const source_range_t& position = source_range_t());
    /// A FREEPROCESS node with a copy of every entry of type (a non-empty handle).
    static type_t createFromRecord(const type_t& type, const source_range_t& position = source_range_t());

private:
    struct type_data;
    type_data* data;

    explicit type_t(type_data* node);
    type_entry_t& entry(uint32_t i);
    void refreshDepth();
    static type_t boundHolder(const expression_t& bound, const source_range_t& position);
    template <typename Edit>
    static type_t copyTree(const type_t& root, Edit edit);
    const type_t& fieldBearer() const;
    static type_t fromFrame(int kind, const frame_t& frame, const source_range_t& position);
};

/// One labelled child of a type node; the label is empty where the child has no name.
struct type_entry_t
{
    std::string label;
    type_t child;
};

/// Writes the text form of the type.
std::ostream& operator<<(std::ostream& os, const type_t& type);

/// The exception for type and declaration errors of the model language.
class TypeException : public std::runtime_error
{
public:
    /// An exception with the message.
    explicit TypeException(const std::string& message);
    /// An exception with the message.
    explicit TypeException(const char* message);
    /// An exception whose message is the rendered text of the format.
    explicit TypeException(const boost::format& message);
};
}

#endif
