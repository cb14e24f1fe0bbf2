// Type nodes: the shared handle, the queries that look through wrappers, rebuilt copies and
// the creators.

#include "lang/core/type.h"

#include "lang/core/expression.h"
#include "lang/core/node_release.h"
#include "lang/core/symbols.h"
#include "lang/core/type_memo.h"

#include <boost/format.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

namespace VELK {
using namespace TypeKind;

// count is the number of type_t handles sharing the node. depth is cached by refreshDepth and goes
// stale when children or the expression change, which is why each creator and copyTree refresh it
// before handing the node out.
struct type_t::type_data
{
    int32_t count;
    int32_t kind;
    source_range_t position;
    expression_t expression;  // only on range bound holders
    uint32_t size;
    int32_t depth;                            // see getDepth
    std::unique_ptr<type_entry_t[]> entries;  // released last to first
};

namespace {
// The prefix kinds, kept apart from the RANGE, REF and LABEL wrappers because isPrefix, subTypeAt
// and fieldBearer treat the two groups differently.
bool isPrefixKind(int kind)
{
    return kind == CONST || kind == URGENT || kind == COMMITTED || kind == BROADCAST || kind == META;
}

// Wrappers that every look-through query descends.
bool isWrapperKind(int kind) { return isPrefixKind(kind) || kind == RANGE || kind == REF || kind == LABEL; }
}

type_t::type_t() : data(nullptr) {}

// Starts with count 1 for this handle and depth 1, as for a node without children or expression;
// callers fill the entries and then call refreshDepth.
type_t::type_t(int kind, const source_range_t& position, uint32_t size)
    : data(new type_data{1, kind, position, expression_t(), size, 1,
                         std::unique_ptr<type_entry_t[]>(new type_entry_t[size])})
{}

type_t::type_t(type_data* node) : data(node) {}

type_t::type_t(const type_t& other) : data(other.data)
{
    if (data) {
        ++data->count;
    }
}

// Released by a loop, as expressions are: a type may nest as deep as a program makes it.
type_t::~type_t()
{
    // Only the last handle releases the node; other shares just drop the count.
    if (data == nullptr || --data->count != 0) {
        return;
    }
    // releaseTree takes nodes from a pending list instead of recursing, so a deep type cannot
    // exhaust the stack. Each child whose count falls to zero is queued, and nulling the child
    // keeps its own handle destructor from counting it down a second time when the entries are
    // freed.
    detail::releaseTree(data, [](type_data& node, detail::PendingNodes<type_data>& pending) {
        for (uint32_t i = node.size; i-- > 0;) {
            type_data*& child = node.entries[i].child.data;
            if (child != nullptr && --child->count == 0) {
                pending.push(child);
            }
            child = nullptr;
        }
    });
}

type_t& type_t::operator=(const type_t& other)
{
    // Copy and swap: the new node is counted before share's destructor releases the old one, so
    // assigning a handle to itself never drops the node to zero.
    type_t share(other);
    std::swap(data, share.data);
    return *this;
}

bool type_t::operator==(const type_t& other) const { return data == other.data; }

bool type_t::operator!=(const type_t& other) const { return data != other.data; }

bool type_t::operator<(const type_t& other) const
{
    // The empty handle orders before any node and is not less than itself. std::less gives a total
    // order on node pointers, which the built-in < does not promise for unrelated objects.
    if (data == nullptr || other.data == nullptr) {
        return data == nullptr && other.data != nullptr;
    }
    return std::less<const type_data*>()(data, other.data);
}

int type_t::getKind() const { return data ? data->kind : UNKNOWN; }

bool type_t::isUnknown() const { return getKind() == UNKNOWN; }

bool type_t::isPrefix() const { return data && isPrefixKind(data->kind); }

uint32_t type_t::size() const { return data ? data->size : 0; }

type_t type_t::operator[](uint32_t i) const { return getSubEntry(i).child; }

type_t type_t::get(uint32_t i) const { return getSubEntry(i).child; }

// size() is 0 for the empty handle, so the empty handle always throws here rather than
// dereferencing data.
const type_entry_t& type_t::getSubEntry(uint32_t i) const
{
    if (i >= size()) {
        throw std::out_of_range("type entry index out of range");
    }
    return data->entries[i];
}

// Unchecked, unlike getSubEntry; callers index nodes whose size they have just set.
type_entry_t& type_t::entry(uint32_t i) { return data->entries[i]; }

expression_t type_t::getExpression() const { return data->expression; }

const source_range_t& type_t::getPosition() const { return data->position; }

int type_t::getDepth() const { return data ? data->depth : 0; }

void type_t::refreshDepth()
{
    // Starts from the expression's depth, so a bound holder counts its bound. For example, a
    // holder whose expression has depth 2 gets depth 3, and a RANGE holding it gets at least 4.
    int32_t deepest = data->expression.getDepth();
    for (uint32_t i = 0; i < data->size; ++i) {
        deepest = std::max(deepest, static_cast<int32_t>(data->entries[i].child.getDepth()));
    }
    data->depth = deepest + 1;
}

bool type_t::isKind(int k) const
{
    // Follows child 0 while the node is a wrapper. For const int, CONST is not INT but is a
    // wrapper, so the walk moves to INT and returns true. A wrapper without children ends the walk
    // with false, and k may itself be a wrapper kind, matched on the first node.
    const type_t* node = this;
    while (true) {
        const int kind = node->getKind();
        if (kind == k) {
            return true;
        }
        if (!isWrapperKind(kind) || node->size() == 0) {
            return false;
        }
        node = &node->data->entries[0].child;
    }
}

bool type_t::isIntOrBool() const { return isKind(INT) || isKind(BOOL); }

// Each level widens the previous one, so an int or bool type also counts as an invariant, guard,
// constraint and formula type.
bool type_t::isInvariantType() const { return isKind(INVARIANT) || isIntOrBool(); }

bool type_t::isGuardType() const { return isKind(GUARD) || isInvariantType(); }

bool type_t::isConstraintType() const { return isKind(CONSTRAINT) || isGuardType(); }

bool type_t::isFormulaType() const { return isKind(FORMULA) || isConstraintType(); }

bool type_t::isAssignableType() const
{
    // The lambda decides one node and calls isAssignable, supplied by decideOnSharedType, for each
    // child it needs.
    return decideOnSharedType(*this, [](const type_t& t, auto& isAssignable) {
        switch (t.getKind()) {
        case PROCESS:
        case INSTANCE:
        case FUNCTION:
        case CONST:
            return false;
        case STRUCT:
            for (uint32_t i = 0; i < t.size(); ++i) {
                if (!isAssignable(t.data->entries[i].child)) {
                    return false;
                }
            }
            return true;
        default:
            // Any other kind is decided by child 0 alone. A leaf such as INT is assignable, while
            // ARRAY, RANGE, LABEL, REF, DEF and the non-const prefixes follow their wrapped,
            // element or defined type.
            return t.size() == 0 || isAssignable(t.data->entries[0].child);
        }
    });
}

bool type_t::isConstant() const
{
    return decideOnSharedType(*this, [](const type_t& t, auto& isConstant) {
        switch (t.getKind()) {
        case PROCESS:
        case INSTANCE:
        case FUNCTION:
            return false;
        // CONST answers true at once, without looking at the wrapped type.
        case CONST:
            return true;
        case STRUCT:
            for (uint32_t i = 0; i < t.size(); ++i) {
                if (!isConstant(t.data->entries[i].child)) {
                    return false;
                }
            }
            return true;
        default:
            // A leaf is not constant and other kinds follow child 0, so int is not constant but
            // const int and an array of const int are.
            return t.size() > 0 && isConstant(t.data->entries[0].child);
        }
    });
}

type_t type_t::stripPrefixes() const
{
    const type_t* node = this;
    // Unlike isKind, a wrapper without children is returned itself rather than rejected.
    while (isWrapperKind(node->getKind()) && node->size() > 0) {
        node = &node->data->entries[0].child;
    }
    return *node;
}

type_t type_t::elementType() const
{
    type_t element = stripPrefixes();
    // Each array level is stripped in turn, so an array of const arrays of int gives int.
    while (element.getKind() == ARRAY && element.size() > 0) {
        element = element.data->entries[0].child.stripPrefixes();
    }
    return element;
}

std::pair<expression_t, expression_t> type_t::getRange() const
{
    const type_t* node = this;
    // Descends child 0 through any kind, not only wrappers, so the range of an array's element
    // type is found too. Entries 1 and 2 are the bound holders that createRange puts there.
    while (node->getKind() != RANGE) {
        if (node->size() == 0) {
            throw TypeException("Type has no range: " + toString());
        }
        node = &node->data->entries[0].child;
    }
    if (node->size() < 3) {
        throw TypeException("Malformed range type: " + toString());
    }
    return std::make_pair(node->data->entries[1].child.getExpression(),
                          node->data->entries[2].child.getExpression());
}

const type_t& type_t::fieldBearer() const
{
    const type_t* node = this;
    while (true) {
        const int kind = node->getKind();
        // RANGE stops the walk, unlike stripPrefixes, so getFieldCount of a range over int is 3,
        // the RANGE's own entries.
        if (!(isPrefixKind(kind) || kind == REF || kind == LABEL) || node->size() == 0) {
            return *node;
        }
        node = &node->data->entries[0].child;
    }
}

const std::string& type_t::getLabel(uint32_t i) const { return fieldBearer().getSubEntry(i).label; }

uint32_t type_t::getFieldCount() const { return fieldBearer().size(); }

// get(1) throws std::out_of_range when the node reached has fewer than two entries.
type_t type_t::getArraySize() const { return fieldBearer().get(1); }

type_t type_t::subTypeAt(uint32_t i) const
{
    const int kind = getKind();
    // REF and LABEL are dropped from the result, while prefixes are rebuilt around it, so subType
    // of a const array of int is a new const int.
    if ((kind == REF || kind == LABEL) && size() > 0) {
        return data->entries[0].child.subTypeAt(i);
    }
    if (isPrefixKind(kind) && size() > 0) {
        // Creates a fresh prefix node on each call, so two calls give handles that differ under
        // operator==.
        return createPrefix(data->entries[0].child.subTypeAt(i), kind, source_range_t());
    }
    return get(i);
}

type_t type_t::subType() const { return subTypeAt(0); }

int32_t type_t::findField(const std::string& name) const
{
    // Searches only the stripped node's own entries, so a field of a record held in another field
    // is not found.
    const type_t base = stripPrefixes();
    for (uint32_t i = 0; i < base.size(); ++i) {
        if (base.data->entries[i].label == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// A copy of the tree in which edit(original, copy) completes each new node. A shared
// struct node is copied once (TypeMemo) and its copy shared in turn, so copying typedef
// structs nested n levels deep takes time and nodes linear in n, not 2^n.
template <typename Edit>
type_t type_t::copyTree(const type_t& root, Edit edit)
{
    struct Copier
    {
        TypeMemo<type_t> copies;
        Edit& edit;

        type_t operator()(const type_t& t)
        {
            // Only nodes for which copies.remembers is true are looked up in and stored into the
            // memo; any other node is copied each time it is met.
            const bool shared = copies.remembers(t);
            if (shared) {
                if (const type_t* known = copies.find(t)) {
                    return *known;
                }
            }
            if (t.data == nullptr) {
                return type_t();
            }
            // The copy takes the original's kind, position and size, and its expression starts
            // empty until edit sets it.
            type_t copy(t.data->kind, t.data->position, t.data->size);
            for (uint32_t i = 0; i < t.data->size; ++i) {
                copy.entry(i).label = t.data->entries[i].label;
                copy.entry(i).child = (*this)(t.data->entries[i].child);
            }
            // edit runs after the children are copied and before refreshDepth, so an expression
            // set by edit is counted in the copy's depth.
            edit(t, copy);
            copy.refreshDepth();
            if (shared) {
                copies.remember(t, copy);
            }
            return copy;
        }
    };
    // edit is held by reference in Copier, which lives only for this call.
    Copier copier{TypeMemo<type_t>(), edit};
    return copier(root);
}

type_t type_t::substitute(const symbol_t& symbol, const expression_t& expression) const
{
    return copyTree(*this, [&symbol, &expression](const type_t& original, type_t& copy) {
        // Only nodes with an expression, the range bound holders, are rewritten; the copies of the
        // others keep an empty expression.
        if (!original.data->expression.empty()) {
            copy.data->expression = original.data->expression.subst(symbol, expression);
        }
    });
}

type_t type_t::renameSymbol(const std::string& from, const std::string& to) const
{
    return copyTree(*this, [&from, &to](const type_t& original, type_t& copy) {
        // copyTree leaves expressions empty, so each one is carried over unchanged here. Only
        // LABEL nodes are renamed, so the field labels of STRUCT and the name of DEF stay as they
        // are.
        copy.data->expression = original.data->expression;
        if (original.data->kind == LABEL) {
            for (uint32_t i = 0; i < copy.data->size; ++i) {
                if (copy.data->entries[i].label == from) {
                    copy.data->entries[i].label = to;
                }
            }
        }
    });
}

type_t type_t::makeLeaf(int kind, const source_range_t& position) { return type_t(kind, position, 0); }

// Also makes wrapper nodes such as REF, since only the kind differs.
type_t type_t::createPrefix(const type_t& type, int kind, const source_range_t& position)
{
    type_t node(kind, position, 1);
    node.entry(0).child = type;
    node.refreshDepth();
    return node;
}

type_t type_t::createLabel(const type_t& type, const std::string& name, const source_range_t& position)
{
    type_t node(LABEL, position, 1);
    node.entry(0) = type_entry_t{name, type};
    node.refreshDepth();
    return node;
}

type_t type_t::createTypedef(const std::string& name, const type_t& type, const source_range_t& position)
{
    type_t node(DEF, position, 1);
    node.entry(0) = type_entry_t{name, type};
    node.refreshDepth();
    return node;
}

type_t type_t::createArray(const type_t& element, const type_t& size, const source_range_t& position)
{
    type_t node(ARRAY, position, 2);
    node.entry(0).child = element;
    node.entry(1).child = size;
    node.refreshDepth();
    return node;
}

type_t type_t::boundHolder(const expression_t& bound, const source_range_t& position)
{
    // An UNKNOWN leaf carrying the bound, which getRange reads back from entry 1 or 2 of the
    // RANGE.
    type_t holder = makeLeaf(UNKNOWN, position);
    holder.data->expression = bound;
    holder.refreshDepth();
    return holder;
}

type_t type_t::createRange(const type_t& type, const expression_t& lower, const expression_t& upper,
                           const source_range_t& position)
{
    type_t node(RANGE, position, 3);
    node.entry(0).child = type;
    // Lower at entry 1 and upper at entry 2, the order getRange returns them in.
    node.entry(1).child = boundHolder(lower, position);
    node.entry(2).child = boundHolder(upper, position);
    node.refreshDepth();
    return node;
}

type_t type_t::createRecord(const std::vector<type_t>& types, const std::vector<std::string>& names,
                            const source_range_t& position)
{
    // Names beyond the number of types are ignored, while too few names throw before any node is
    // made.
    if (names.size() < types.size()) {
        throw std::invalid_argument("createRecord: fewer names than fields");
    }
    type_t node(STRUCT, position, static_cast<uint32_t>(types.size()));
    for (uint32_t i = 0; i < types.size(); ++i) {
        node.entry(i) = type_entry_t{names[i], types[i]};
    }
    node.refreshDepth();
    return node;
}

type_t type_t::createFunction(const type_t& result, const std::vector<type_t>& types,
                              const std::vector<std::string>& names, const source_range_t& position)
{
    if (names.size() < types.size()) {
        throw std::invalid_argument("createFunction: fewer names than parameters");
    }
    // One more entry than there are parameters: entry 0 is the result with an empty label, so
    // parameter i sits at entry i + 1.
    type_t node(FUNCTION, position, static_cast<uint32_t>(types.size() + 1));
    node.entry(0).child = result;
    for (uint32_t i = 0; i < types.size(); ++i) {
        node.entry(i + 1) = type_entry_t{names[i], types[i]};
    }
    node.refreshDepth();
    return node;
}

type_t type_t::fromFrame(int kind, const frame_t& frame, const source_range_t& position)
{
    type_t node(kind, position, frame.getSize());
    // Entry i takes the name and type of the frame's symbol i, so the entries keep the frame
    // order.
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
        const symbol_t symbol = frame[i];
        node.entry(i) = type_entry_t{symbol.getName(), symbol.getType()};
    }
    node.refreshDepth();
    return node;
}

type_t type_t::createProcess(const frame_t& frame, const source_range_t& position)
{
    return fromFrame(PROCESS, frame, position);
}

type_t type_t::createInstance(const frame_t& parameters, const source_range_t& position)
{
    return fromFrame(INSTANCE, parameters, position);
}

type_t type_t::createFromRecord(const type_t& type, const source_range_t& position)
{
    // Copies the entries of type itself, labels included, without looking through wrappers. A
    // record wrapped in a prefix therefore gives only the prefix's single entry.
    type_t node(FREEPROCESS, position, type.size());
    for (uint32_t i = 0; i < type.size(); ++i) {
        node.entry(i) = type.data->entries[i];
    }
    node.refreshDepth();
    return node;
}

std::ostream& operator<<(std::ostream& os, const type_t& type) { return os << type.toString(); }

TypeException::TypeException(const std::string& message) : std::runtime_error(message) {}

TypeException::TypeException(const char* message) : std::runtime_error(message) {}

TypeException::TypeException(const boost::format& message) : std::runtime_error(message.str()) {}
}
