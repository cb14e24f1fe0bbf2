// The compiler's symbol table: building the subtrees of declarations, name resolution and offsets.
#include "compiler/symbol.h"

#include <boost/format.hpp>

#include "lang/core/records.h"
#include "lang/core/statement.h"
#include "lang/core/type_memo.h"
#include "runtime/exceptions.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

using VELK::expression_t;
using VELK::frame_t;
using VELK::symbol_t;
using VELK::type_t;
namespace TypeKind = VELK::TypeKind;

namespace {
// The kinds that queries on types look through along child 0.
bool isWrapper(const type_t& type)
{
    // A wrapper node without a child is not treated as a wrapper, so every caller that steps to
    // type[0] after this check has a child to step to.
    const int kind = type.getKind();
    return type.size() > 0 &&
           (type.isPrefix() || kind == TypeKind::RANGE || kind == TypeKind::REF || kind == TypeKind::LABEL);
}

// The referenced object's type: every reference wrapper on the child-0 chain dropped and the
// other wrappers rebuilt around what remains, keeping their bounds and labels.
type_t withoutReference(const type_t& type)
{
    // The recursion stops at the first node that is not a wrapper and returns it unchanged; each
    // wrapper above it is rebuilt around the stripped inner type, and each REF is simply dropped,
    // so a REF around a LABEL around int becomes that LABEL around int.
    if (!isWrapper(type)) return type;
    const type_t inner = withoutReference(type[0]);
    switch (type.getKind()) {
    case TypeKind::REF:
        return inner;
    case TypeKind::RANGE:
        // Only a range node with at least three children is rebuilt with its bounds; a shorter one
        // is rebuilt as a bare RANGE prefix.
        if (type.size() >= 3) {
            const std::pair<expression_t, expression_t> bounds = type.getRange();
            return type_t::createRange(inner, bounds.first, bounds.second);
        }
        return type_t::createPrefix(inner, TypeKind::RANGE);
    case TypeKind::LABEL:
        return type_t::createLabel(inner, type.getSubEntry(0).label);
    default:
        // Every other prefix kind is rebuilt with the same kind around the stripped inner type.
        return type_t::createPrefix(inner, type.getKind());
    }
}

// True when a variable of the type holds integers or booleans: the type itself, a field of a
// record, or what a wrapper, array or reference holds. Processes, instances and functions
// hold none.
bool holdsIntegerData(const type_t& type)
{
    // Prefixes are stripped first, so a prefixed int or bool counts like a plain one. An array
    // counts by its element type, and a record counts when any one of its fields does.
    const type_t base = type.stripPrefixes();
    switch (base.getKind()) {
    case TypeKind::INT:
    case TypeKind::BOOL:
        return true;
    case TypeKind::ARRAY:
        return base.size() > 0 && holdsIntegerData(base[0]);
    case TypeKind::STRUCT:
        for (uint32_t i = 0; i < base.size(); ++i) {
            if (holdsIntegerData(base[i])) return true;
        }
        return false;
    default:
        return false;
    }
}

// The number of nodes addTypedChild makes for type, cut off above maxLayoutVariables. Each
// shared record node is counted once (TypeMemo), so nested typedefs take linear time.
uint64_t layoutNodes(const type_t& type)
{
    // The counter mirrors addLayout: a REF adds one node, because addReference puts a reference
    // node above the layout of the referenced type. An array adds one node plus a single element
    // layout. A record adds one node plus its fields.
    struct Count
    {
        VELK::TypeMemo<uint64_t> memo;

        uint64_t operator()(const type_t& type)
        {
            const uint64_t reference = type.isKind(TypeKind::REF) ? 1 : 0;
            const type_t base = type.stripPrefixes();
            // Bases the memo cannot key are counted afresh on every visit. Other bases are counted
            // once and reused, so a record type used by many fields is walked only once.
            if (!memo.remembers(base)) return capped(reference + below(base));
            if (const uint64_t* known = memo.find(base)) return capped(reference + *known);
            // For struct { int a; int b[3]; } this gives 1 for the record, 1 for a, and 2 for b
            // (the array node plus one int node), so 4 nodes in all.
            const uint64_t nodes = below(base);
            memo.remember(base, nodes);
            return capped(reference + nodes);
        }

        uint64_t below(const type_t& base)
        {
            uint64_t nodes = 1;
            switch (base.getKind()) {
            case TypeKind::ARRAY:
                if (base.size() > 0) nodes += (*this)(base[0]);
                break;
            case TypeKind::STRUCT:
                // The loop stops once the running count passes the cap, so a very large record is
                // not walked to its end.
                for (uint32_t i = 0; i < base.size() && nodes <= maxLayoutVariables; ++i)
                    nodes += (*this)(base[i]);
                break;
            default:
                break;
            }
            return capped(nodes);
        }

        static uint64_t capped(uint64_t nodes)
        {
            // Every result is capped at maxLayoutVariables + 1. That is enough to tell that the
            // limit was passed, and each sum stays small enough not to overflow.
            return std::min<uint64_t>(nodes, uint64_t{maxLayoutVariables} + 1);
        }
    };
    return Count()(type);
}

// The source range of the declared type: that of the first node on its wrapper chain that
// has one.
VELK::source_range_t declaredAt(const type_t& type)
{
    // The walk follows child 0 and returns the first non-empty source range, or the range of the
    // leaf it ends on; nodes in between may carry empty ranges. An unknown type yields an empty
    // range.
    for (type_t node = type; !node.isUnknown(); node = node[0]) {
        const VELK::source_range_t& at = node.getPosition();
        if (at.start <= at.end || node.size() == 0) return at;
    }
    return {};
}

// Kinds laid out as one node without children.
bool isLeafKind(const type_t& type)
{
    return type.isIntOrBool() || type.isKind(TypeKind::CLOCK) || type.isKind(TypeKind::CHANNEL) ||
           type.isKind(TypeKind::LOCATION) || type.isKind(TypeKind::SCALAR) || type.isKind(TypeKind::COST);
}
}  // namespace

Symbol* Symbol::addChild(const std::string& name, const type_t& type)
{
    Counted<Symbol> child(new Symbol());
    child->name = name;
    child->type = type;
    child->parent = this;
    Symbol* added = child.get();
    if (lastChild != nullptr) {
        lastChild->nextSibling = std::move(child);
    } else {
        firstChild = std::move(child);
    }
    lastChild = added;
    return added;
}

Symbol* Symbol::addTypedChild(const std::string& name, const type_t& type, void* record)
{
    // The size check runs before any node is made, so an oversized declaration throws a
    // CompileError at its declared type and leaves the tree unchanged.
    if (layoutNodes(type) > maxLayoutVariables) {
        const VELK::source_range_t at = declaredAt(type);
        throw CompileError((boost::format("The declaration of %1% is too large: more than %2% variables") %
                            name % maxLayoutVariables)
                               .str(),
                           at.start, at.end);
    }
    return addLayout(name, type, record);
}

Symbol* Symbol::addLayout(const std::string& name, const type_t& type, void* record)
{
    // The kind decides the subtree. A void type still gets a bare node, but like every unhandled
    // kind it returns nullptr, so callers set no id or model symbol on it.
    Symbol* node = nullptr;
    if (type.isKind(TypeKind::REF)) {
        node = addReference(name, type, record);
    } else if (isLeafKind(type)) {
        node = addChild(name, type);
        node->record = record;
    } else if (type.isKind(TypeKind::ARRAY)) {
        node = addArray(name, type, record);
    } else if (type.isKind(TypeKind::STRUCT)) {
        node = addRecord(name, type, record);
    } else if (type.isKind(TypeKind::PROCESS) || type.isKind(TypeKind::FREEPROCESS)) {
        node = addProcess(name, type, record);
    } else if (type.isKind(TypeKind::FUNCTION)) {
        node = addFunction(name, type, record);
    } else {
        if (type.isKind(TypeKind::VOID)) addChild(name, type);
        return nullptr;
    }
    // Each node built here, including reference, array, record, process and function nodes, is
    // then offered its variable's initialiser.
    node->takeInitialiser();
    return node;
}

Symbol* Symbol::addReference(const std::string& name, const type_t& type, void* record)
{
    // The referenced layout is built below the reference node with no record, so that layout takes
    // no initialiser of its own.
    Symbol* node = addChild(name, type);
    node->reference = true;
    node->addLayout(name, withoutReference(type), nullptr);
    node->record = record;
    return node;
}

Symbol* Symbol::addArray(const std::string& name, const type_t& type, void* record)
{
    Symbol* node = addChild(name, type);
    node->record = record;
    // An array gets one unnamed child for its element type, not one per element; that child shares
    // the array's record and so the same initialiser.
    node->addLayout("", type.subType(), record);
    return node;
}

Symbol* Symbol::addRecord(const std::string& name, const type_t& type, void* record)
{
    Symbol* node = addChild(name, type);
    node->record = record;
    const uint32_t fields = type.getFieldCount();
    for (uint32_t i = 0; i < fields; ++i) {
        // Fields are built without a record and take no initialiser. A field whose kind is not
        // laid out returns nullptr and gets no id, so ids stay the field indices.
        if (Symbol* field = node->addLayout(type.getLabel(i), type.subTypeAt(i), nullptr)) {
            field->id = static_cast<int32_t>(i);
        }
    }
    return node;
}

Symbol* Symbol::addProcess(const std::string& name, const type_t& type, void* record)
{
    if (record == nullptr) {
        throw Bug("The process " + name + " has no instance record");
    }
    auto& instance = *static_cast<VELK::instance_t*>(record);
    Symbol* node = addChild(name, type);
    node->record = record;
    // One expansion level per free parameter; the free parameters come first in the frame.
    const uint32_t levels =
        std::min(static_cast<uint32_t>(std::max(instance.unbound, 0)), instance.parameters.getSize());
    Symbol* level = node;
    for (uint32_t i = 0; i < levels; ++i) {
        level = level->addChild(name, type);
        level->record = record;
    }
    level->addProcessSymbols(instance);
    return node;
}

void Symbol::addProcessSymbols(VELK::instance_t& instance)
{
    const frame_t& parameters = instance.parameters;
    for (uint32_t i = 0; i < parameters.getSize(); ++i) {
        symbol_t symbol = parameters[i];
        // Each parameter's id is its frame position, and its expression is the argument mapped to
        // that symbol.
        if (Symbol* child = addTypedChild(symbol.getName(), symbol.getType(), symbol.getData())) {
            child->id = static_cast<int32_t>(i);
            child->setModelSymbol(symbol);
            child->parameter = true;
            child->initialised = true;
            child->expression = instance.mapping[symbol];  // records an empty argument when unbound
        }
    }
    if (instance.templ == nullptr) return;
    const frame_t& locals = instance.templ->frame;
    // Locals start after the template's own parameters, which are skipped here; ids keep their
    // positions in the template frame.
    for (uint32_t i = instance.templ->parameters.getSize(); i < locals.getSize(); ++i) {
        symbol_t symbol = locals[i];
        if (Symbol* child = addTypedChild(symbol.getName(), symbol.getType(), symbol.getData())) {
            child->id = static_cast<int32_t>(i);
            child->setModelSymbol(symbol);
            child->parameter = false;
        }
    }
}

Symbol* Symbol::addFunction(const std::string& name, const type_t& type, void* record)
{
    Symbol* node = addChild(name, type);
    node->record = record;
    const type_t signature = type.stripPrefixes();
    // The return type is laid out as the node's first child, as an empty type when the signature
    // has no children. Visiting the body with this node as visitor adds the body's loop variables
    // and block frames as further children of this same node.
    node->addLayout("return value", signature.size() > 0 ? signature[0] : type_t(), nullptr);
    if (record != nullptr) {
        // The symbol's data is the function record seen as its effects part.
        auto* function = static_cast<VELK::function_t*>(static_cast<VELK::function_effects_t*>(record));
        if (function->body != nullptr) function->body->accept(node);
    }
    return node;
}

void Symbol::takeInitialiser()
{
    // Only nodes with a record that hold integer or boolean data take an initialiser, read from
    // the record seen as a variable.
    if (record != nullptr && holdsIntegerData(type)) {
        initialised = true;
        expression = static_cast<VELK::variable_t*>(record)->init;
    }
}

void Symbol::addFrame(const frame_t& frame)
{
    if (frame.empty()) return;
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
        symbol_t symbol = frame[i];
        if (Symbol* child = addTypedChild(symbol.getName(), symbol.getType(), symbol.getData())) {
            child->id = static_cast<int32_t>(i);
            child->setModelSymbol(symbol);
        }
    }
}

Symbol* Symbol::resolve(const symbol_t& symbol) const
{
    // An empty symbol matches nothing: otherwise resolving the symbol-less operand of, say, a
    // constant would find the first scope, element or "return value" node that has none.
    if (symbol.empty()) return nullptr;
    // The search runs from this node up through its parents, and the first scope that indexes the
    // symbol wins, so inner declarations hide outer ones.
    for (const Symbol* scope = this; scope != nullptr; scope = scope->parent) {
        if (scope->childrenBySymbol == nullptr) continue;
        const auto found = scope->childrenBySymbol->find(symbol);
        if (found != scope->childrenBySymbol->end()) return found->second;
    }
    return nullptr;
}

void Symbol::setModelSymbol(const symbol_t& symbol)
{
    modelSymbol = symbol;
    // Nodes without a parent, or without a model symbol, are not indexed and cannot be found by
    // resolve.
    if (parent == nullptr || symbol.empty()) return;
    if (parent->childrenBySymbol == nullptr)
        parent->childrenBySymbol = std::make_unique<std::map<symbol_t, Symbol*>>();
    parent->childrenBySymbol->emplace(symbol, this);  // the first child for a symbol is the one found
}

Symbol* Symbol::findChildById(int32_t wanted) const
{
    for (Symbol* child = getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->id == wanted) return child;
    }
    return nullptr;
}

uint32_t Symbol::absoluteOffset() const
{
    uint32_t absolute = 0;
    // Offsets are stored relative to the parent and summed up to the root: with offsets 0, 10 and
    // 3 along the way, the absolute offset is 13.
    for (const Symbol* node = this; node != nullptr; node = node->parent) {
        absolute += node->offset;
    }
    return absolute;
}

void Symbol::setAbsoluteOffset(uint32_t absolute)
{
    // This is the inverse of absoluteOffset, so the parent's offsets must be set before this
    // node's.
    offset = parent != nullptr ? absolute - parent->absoluteOffset() : absolute;
}

void Symbol::dump(const std::string& prefix, std::ostream& out) const
{
    // Depth-first with an explicit stack, so deeply nested types need no deep recursion.
    std::vector<std::pair<const Symbol*, size_t>> pending{{this, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        out << prefix;
        std::fill_n(std::ostreambuf_iterator<char>(out), depth * 4, ' ');
        out << "name: '" << node->name << "', array: " << node->lowerBound << " to " << node->upperBound
            << ", size: " << node->size << ", offset: " << node->offset
            << ", ref: " << (node->reference ? 1 : 0) << ", type: " << node->type.toString() << '\n';
        // Children are pushed in order and then reversed, so the first child is popped and printed
        // first and the output keeps declaration order.
        const size_t firstOfNode = pending.size();
        for (const Symbol* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
            pending.emplace_back(child, depth + 1);
        }
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstOfNode), pending.end());
    }
}

int Symbol::visitIterationStatement(VELK::IterationStatement* statement)
{
    const symbol_t& variable = statement->symbol;
    if (!variable.empty()) {
        // A loop variable has no record, so it takes no initialiser; it is indexed by its symbol
        // so that resolve finds it from the function node.
        if (Symbol* child = addTypedChild(variable.getName(), variable.getType(), nullptr)) {
            child->setModelSymbol(variable);
        }
    }
    return AbstractStatementVisitor::visitIterationStatement(statement);
}

int Symbol::visitBlockStatement(VELK::BlockStatement* statement)
{
    // Frames of nested blocks are all added to the node being visited, which is the function node,
    // and are told apart by symbol identity rather than by name.
    addFrame(statement->frame);
    return AbstractStatementVisitor::visitBlockStatement(statement);
}
