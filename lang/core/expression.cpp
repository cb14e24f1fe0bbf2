// Expression nodes: the shared handle, its accessors and its factories.

#include "lang/core/expression.h"

#include "lang/core/node_release.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

namespace VELK {
using namespace ExprKind;

// The node shared by handles; count is the number of handles holding it, and the node goes when
// the last one is released.
struct expression_t::expression_data
{
    // Starts at 1 for the handle made by the constructor; copies add one, destructors take one.
    int32_t count;
    source_range_t position;
    int32_t kind;
    int32_t value;
    symbol_t symbol;
    type_t type;
    int32_t subCount;                      // length of subs
    int32_t depth;                         // see getDepth
    std::unique_ptr<expression_t[]> subs;  // null for nodes of the plain constructor
};

namespace {
// The number of sub-expressions a kind has; -1 where the value field holds it.
int kindSize(int kind)
{
    // These ranges rely on the numeric order of the kind codes: PLUS to MAX spans 0 to 13, so RATE
    // at 14 falls to the switch and counts one sub.
    if (kind >= PLUS && kind <= MAX) {
        return 2;
    }
    if (kind >= LT && kind <= GT) {
        return 2;
    }
    if (kind >= ASSIGN && kind <= ASSRSHIFT) {
        return 2;
    }
    switch (kind) {
    case RATE:
    case NOT:
    case EF:
    case EG:
    case AF:
    case AG:
    case AG_MULT:
    case EF_MULT:
    case EF_PLUS:
    case AG_PLUS:
    case CONTROL:
    case CONTROL_EF:
    case POST_INCREMENT:
    case PRE_INCREMENT:
    case POST_DECREMENT:
    case PRE_DECREMENT:
    case NEGATE:
    case DOT:
    case SYNC:
        return 1;
    case FORALL:
    case EXISTS:
    case LEADSTO:
    case EF2:
    case EG2:
    case AF2:
    case AG2:
    case ARRAY:
    case COMMA:
        return 2;
    case UNTIL:
    case WEAK_UNTIL:
    case CONTROL_T:
    case INLINE_IF:
        return 3;
    // Their size is variable; createNary stores it in the value field, which getSize then reads.
    case LIST:
    case CALL:
        return -1;
    // ID, NAT and DEADLOCK are leaves; any code that is no kind also gives 0.
    default:
        return 0;
    }
}
}

expression_t::expression_t() : data(nullptr) {}

// A fresh node has depth 1, no subs array and a count of 1 for the handle being built.
expression_t::expression_t(int kind, const source_range_t& position)
    : data(new expression_data{1, position, kind, 0, symbol_t(), type_t(), 0, 1, nullptr})
{}

expression_t::expression_t(const expression_t& other) : data(other.data)
{
    if (data) {
        ++data->count;
    }
}

// A chain of a million sub-expressions (1 + 1 + ... + 1) released recursively overflowed
// the stack, so the sub-expressions whose last share goes with a node are released by a
// loop instead.
expression_t::~expression_t()
{
    // Nothing to do for the empty handle, or while other handles still share the node.
    if (data == nullptr || --data->count != 0) {
        return;
    }
    // Each sub's share is dropped here; a sub that reaches zero is queued on pending instead of
    // being released recursively, and nulling the slot keeps its handle's own destructor from
    // dropping the count a second time when the subs array goes.
    detail::releaseTree(data, [](expression_data& node, detail::PendingNodes<expression_data>& pending) {
        for (int32_t i = node.subCount; i-- > 0;) {
            expression_data*& sub = node.subs[i].data;
            if (sub != nullptr && --sub->count == 0) {
                pending.push(sub);
            }
            sub = nullptr;
        }
    });
}

expression_t& expression_t::operator=(const expression_t& other)
{
    // Taking the new share before dropping the old one means assigning a handle to itself never
    // lets the count reach zero; share's destructor releases the old node.
    expression_t share(other);
    std::swap(data, share.data);
    return *this;
}

bool expression_t::operator==(const expression_t& other) const { return data == other.data; }

bool expression_t::operator<(const expression_t& other) const
{
    // std::less gives a total order over node pointers; an empty handle is neither below nor above
    // any handle.
    return data && other.data && std::less<const expression_data*>()(data, other.data);
}

bool expression_t::empty() const { return data == nullptr; }

int expression_t::getKind() const { return data->kind; }

const source_range_t& expression_t::getPosition() const { return data->position; }

int expression_t::getValue() const { return data->value; }

int expression_t::getSize() const
{
    if (data == nullptr) {
        return 0;
    }
    const int size = kindSize(data->kind);
    // This follows the kind, not the allocated slots: a node made by the plain constructor reports
    // its kind's size yet has no slots, so operator[] throws on it.
    return size < 0 ? data->value : size;
}

int expression_t::slotCount() const { return data ? data->subCount : 0; }

const symbol_t& expression_t::nodeSymbol() const { return data->symbol; }

expression_t& expression_t::operator[](int i)
{
    // slotCount is the length of the allocated array, which is 0 for the empty handle, so this
    // also covers a handle without a node.
    if (i < 0 || i >= slotCount()) {
        throw std::out_of_range("expression has no sub-expression at this index");
    }
    return data->subs[i];
}

const expression_t& expression_t::operator[](int i) const
{
    if (i < 0 || i >= slotCount()) {
        throw std::out_of_range("expression has no sub-expression at this index");
    }
    return data->subs[i];
}

expression_t expression_t::get(int i) const
{
    // Unlike operator[], an out-of-range index gives the empty handle instead of throwing.
    return (i >= 0 && i < slotCount()) ? data->subs[i] : expression_t();
}

type_t expression_t::getType() const { return data->type; }

int expression_t::getDepth() const { return data ? data->depth : 0; }

void expression_t::refreshDepth()
{
    // The type's depth counts as if it were one more sub; for example, subs of depth 1 and 2 with
    // a type of depth at most 2 give 3. Empty sub handles count 0.
    int32_t deepest = data->type.getDepth();
    for (int32_t i = 0; i < data->subCount; ++i) {
        deepest = std::max(deepest, static_cast<int32_t>(data->subs[i].getDepth()));
    }
    data->depth = deepest + 1;
}

void expression_t::setType(const type_t& type) { data->type = type; }

void expression_t::setSubs(const expression_t* subs, int count)
{
    // Resetting frees any earlier array and with it that array's shares; the copies share the
    // given sub nodes.
    data->subs.reset(new expression_t[count]);
    data->subCount = count;
    for (int i = 0; i < count; ++i) {
        data->subs[i] = subs[i];
    }
}

expression_t expression_t::createIdentifier(const symbol_t& symbol, const source_range_t& position)
{
    expression_t node(ID, position);
    node.data->symbol = symbol;
    // For the empty symbol the type stays empty.
    if (!symbol.empty()) {
        node.data->type = symbol.getType();
    }
    node.refreshDepth();
    return node;
}

expression_t expression_t::createConstant(int value, const source_range_t& position)
{
    expression_t node(NAT, position);
    node.data->value = value;
    node.data->type = type_t::makeLeaf(TypeKind::INT, source_range_t());
    node.refreshDepth();
    return node;
}

expression_t expression_t::createDeadlock(const source_range_t& position)
{
    expression_t node(DEADLOCK, position);
    node.data->type = type_t::makeLeaf(TypeKind::CONSTRAINT, source_range_t());
    node.refreshDepth();
    return node;
}

expression_t expression_t::createSync(const expression_t& channel, int direction,
                                      const source_range_t& position)
{
    expression_t node(SYNC, position);
    node.data->value = direction;
    node.setSubs(&channel, 1);
    node.refreshDepth();
    return node;
}

expression_t expression_t::createDot(const expression_t& record, int fieldIndex,
                                     const source_range_t& position, const type_t& type)
{
    expression_t node(DOT, position);
    node.data->value = fieldIndex;
    node.setSubs(&record, 1);
    node.data->type = type;
    node.refreshDepth();
    return node;
}

expression_t expression_t::createUnary(int kind, const expression_t& a, const source_range_t& position,
                                       const type_t& type)
{
    expression_t node(kind, position);
    node.setSubs(&a, 1);
    node.data->type = type;
    node.refreshDepth();
    return node;
}

expression_t expression_t::createBinary(int kind, const expression_t& a, const expression_t& b,
                                        const source_range_t& position, const type_t& type)
{
    const expression_t subs[] = {a, b};
    expression_t node(kind, position);
    node.setSubs(subs, 2);
    node.data->type = type;
    node.refreshDepth();
    return node;
}

expression_t expression_t::createTernary(int kind, const expression_t& a, const expression_t& b,
                                         const expression_t& c, const source_range_t& position,
                                         const type_t& type)
{
    const expression_t subs[] = {a, b, c};
    expression_t node(kind, position);
    node.setSubs(subs, 3);
    node.data->type = type;
    node.refreshDepth();
    return node;
}

expression_t expression_t::createNary(int kind, const std::vector<expression_t>& subs,
                                      const source_range_t& position, const type_t& type)
{
    expression_t node(kind, position);
    // The value holds the number of subs, so getSize of a LIST or CALL node reports exactly the
    // slots set here.
    node.data->value = static_cast<int>(subs.size());
    node.setSubs(subs.data(), static_cast<int>(subs.size()));
    node.data->type = type;
    node.refreshDepth();
    return node;
}
}

namespace VELK {
expression_t expression_t::clone() const
{
    // The copy is a new node with one share; its sub slots are its own, but they hold the same sub
    // nodes, so assigning through the copy's operator[] leaves this node's slots unchanged.
    expression_t copy(data->kind, data->position);
    copy.data->value = data->value;
    copy.data->symbol = data->symbol;
    copy.data->type = data->type;
    // A node without a subs array gives a copy without one, so the copy's slots match this node's.
    if (data->subs) {
        const int size = getSize();
        copy.data->subs.reset(new expression_t[size]);
        copy.data->subCount = size;
        for (int i = 0; i < size; ++i) {
            copy.data->subs[i] = get(i);
        }
    }
    // The depth is copied rather than recomputed, since the subs and type are the same as this
    // node's.
    copy.data->depth = data->depth;
    return copy;
}
}
