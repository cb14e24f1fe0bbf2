// Declarations and variables: the runtime variables of declared objects (an array of scalars as
// one record, an array of records as one record where its fields allow, else element by
// element), and the declarations and statements of query blocks.
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/program.h"
#include "compiler/scoped_value.h"
#include "compiler/symbol.h"
#include "lang/core/statement.h"
#include "runtime/channel_table.h"
#include "runtime/exceptions.h"
#include "runtime/system.h"
#include "runtime/variable.h"

using VELK::source_range_t;
using VELK::type_t;
namespace TypeKind = VELK::TypeKind;

void Compiler::compileVariable(const std::string& prefix, Symbol* symbol, bool isStatic)
{
    const std::string name = prefix + symbol->getName();
    if (isScalar(symbol)) {
        compileScalar(Counted<VariableName>(new VariableName(name)), symbol, isStatic);
        return;
    }
    const type_t& type = symbol->getType();
    const size_t first = system->getVariables().size();
    symbol->setAbsoluteOffset(static_cast<uint32_t>(first));
    if (symbol->isReference()) {
        // Code reads the index of the referenced object from this constant.
        system->addConstant(nextInitialValue());
    } else if (type.isKind(TypeKind::CLOCK)) {
        system->addClock(name);
        scalarsetInfo.addClock(static_cast<int32_t>(system->getClocks().size()) - 1);
    } else if (type.isKind(TypeKind::STRUCT)) {
        for (Symbol* field = symbol->getFirstChild(); field != nullptr; field = field->getNextSibling()) {
            compileVariable(name + ".", field, isStatic);
        }
    } else if (type.isKind(TypeKind::ARRAY)) {
        compileArray(name, symbol, isStatic);
    } else if (type.isKind(TypeKind::LOCATION)) {
        compileLocation(symbol);  // places the node on the location variable itself
        return;
    } else if (type.isKind(TypeKind::FUNCTION)) {
        compileFunction(symbol);
    }
    // A cost declaration, type names and process templates make no variable.
    symbol->setSize(static_cast<uint32_t>(system->getVariables().size() - first));
}

bool Compiler::isScalar(const Symbol* symbol)
{
    const type_t& type = symbol->getType();
    return !symbol->isReference() && (type.isKind(TypeKind::INT) || type.isKind(TypeKind::SCALAR) ||
                                      type.isKind(TypeKind::BOOL) || type.isKind(TypeKind::CHANNEL));
}

void Compiler::compileScalar(const Counted<VariableName>& name, Symbol* symbol, bool isStatic)
{
    if (Variable* variable = compileScalars(name, symbol, 1, isStatic, false))
        reportToScalarsets(symbol->getType(), variable);
}

Variable* Compiler::compileScalars(const Counted<VariableName>& names, Symbol* symbol, uint32_t count,
                                   bool isStatic, bool bits)
{
    const type_t& type = symbol->getType();
    const size_t first = system->getVariables().size();
    Variable* reported = nullptr;
    if (type.isKind(TypeKind::CHANNEL)) {
        addChannels(names, type, count);
    } else {
        const auto [lower, upper] = scalarRange(type);
        std::vector<int32_t> values(count);
        for (int32_t& value : values) {
            value = nextInitialValue();
            if (type.isKind(TypeKind::BOOL)) value = value != 0 ? 1 : 0;
            if (value < lower || value > upper) {
                const source_range_t at = declaredAt(type);
                throw CompileError("Initial value out of range", at.start, at.end);
            }
        }
        reported = addScalarVariables(names, type, lower, upper, std::move(values), isStatic, bits);
    }
    if (!bits) {
        // Every element of an array is compiled through the one element symbol: it keeps the
        // last (the symbol of a bit array's element keeps the offset of its layout).
        symbol->setAbsoluteOffset(static_cast<uint32_t>(first + count - 1));
        symbol->setSize(1);
    }
    return reported;
}

void Compiler::addChannels(const Counted<VariableName>& names, const type_t& type, uint32_t count)
{
    const bool urgent = type.isKind(TypeKind::URGENT);
    const bool broadcast = type.isKind(TypeKind::BROADCAST);
    const int first = names->isIndexed() ? ChannelTable::addArray(urgent, broadcast, names->getText(),
                                                                  names->getFirst(), static_cast<int>(count))
                                         : ChannelTable::add(urgent, broadcast, names->getText());
    std::vector<int32_t> identifiers(count);
    std::iota(identifiers.begin(), identifiers.end(), first);
    system->addConstants(std::move(identifiers));
}

Variable* Compiler::addScalarVariables(const Counted<VariableName>& names, const type_t& type, int32_t lower,
                                       int32_t upper, std::vector<int32_t> values, bool isStatic, bool bits)
{
    if (type.isConstant()) {
        system->addConstants(std::move(values));
        return nullptr;
    }
    if (isStatic) {
        Variable* statics = system->addStaticVariables(names, lower, upper, static_cast<uint32_t>(values.size()));
        for (size_t k = 0; k < values.size(); ++k)
            statics->setValueAt(nullptr, statics->getIndex() + static_cast<uint32_t>(k), values[k]);
        return nullptr;
    }
    const bool meta = type.isKind(TypeKind::META);
    if (bits) {
        const std::vector<bool> initial(values.begin(), values.end());
        return meta ? system->addMetaBitArray(names->getText(), initial)
                    : system->addStateBitArray(names->getText(), initial);
    }
    return meta ? system->addMetaVariables(names, lower, upper, std::move(values))
                : system->addStateVariables(names, lower, upper, std::move(values));
}

void Compiler::reportToScalarsets(const type_t& type, Variable* variable)
{
    if (type.isKind(TypeKind::META)) {
        scalarsetInfo.addMetaVariable(type, variable);
    } else {
        scalarsetInfo.addVariable(type, variable);
    }
}

bool Compiler::packsBits(const type_t& type, bool isStatic)
{
    const type_t element = type.subType();
    return element.isKind(TypeKind::BOOL) && !type.isConstant() && !element.isConstant() && !isStatic;
}

FieldRange Compiler::scalarRange(const type_t& type)
{
    if (type.isKind(TypeKind::BOOL)) return FieldRange{0, 1};
    if (!hasRange(type)) return FieldRange{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    const auto [lower, upper] = evaluateRange(type);
    if (lower > upper) {
        const source_range_t at = declaredAt(type);
        throw CompileError("Upper bound must be larger than lower bound", at.start, at.end);
    }
    return FieldRange{lower, upper};
}

void Compiler::compileArray(const std::string& name, Symbol* array, bool isStatic)
{
    const type_t& type = array->getType();
    const int64_t lower = array->getLowerBound();
    const int64_t upper = array->getUpperBound();
    Symbol* inner = innerOf(array);
    scalarsetInfo.enterArray(type.getArraySize());
    if (isScalar(inner)) {
        // One record for all elements: an element costs its table entry, not an object.
        // Booleans of the state are packed into bits, one bit per element, named from 0.
        const bool bits = packsBits(type, isStatic);
        const Counted<VariableName> names = system->elementNames(name, bits ? 0 : static_cast<int32_t>(lower));
        const uint32_t count = lower <= upper ? static_cast<uint32_t>(upper - lower + 1) : 0;
        Variable* elements = count > 0 ? compileScalars(names, inner, count, isStatic, bits) : nullptr;
        if (elements != nullptr && reachesScalarsets(inner)) {
            for (uint32_t k = 0; k < count; ++k) {
                scalarsetInfo.pushIndex(static_cast<int32_t>(lower + k));
                reportToScalarsets(inner->getType(), system->getVariable(elements->getIndex() + k));
                scalarsetInfo.popIndex();
            }
        }
    } else if (!compileRecordArray(name, array, isStatic)) {
        for (int64_t i = lower; i <= upper; ++i) {
            scalarsetInfo.pushIndex(static_cast<int32_t>(i));
            compileVariable(elementName(name, static_cast<int32_t>(i)), inner, isStatic);
            scalarsetInfo.popIndex();
        }
    }
    scalarsetInfo.leaveArray();
}

int32_t Compiler::compileDeclarations(VELK::BlockStatement* block)
{
    const ScopedValue<uint64_t> parts(expandedParts, expandedParts);  // as for a query expression
    // The block's scope stays current, so that later query code resolves its names.
    currentScope = currentScope->addChild("", type_t());
    currentScope->addFrame(block->frame);
    Symbol* lastDeclared = nullptr;
    for (Symbol* child = currentScope->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        evaluateBounds(child);
        prepareInitialValues(child);
        compileVariable("", child, true);
        lastDeclared = child;
    }
    // The locals of blocks and iterations nested in the statements are static variables of the
    // same scope, set each time their statement runs: without them, { int k; k = 1; } inside a
    // query block failed with "No layout for the identifier k".
    for (VELK::Statement* statement : *block) statement->accept(currentScope);
    Symbol* nested = lastDeclared != nullptr ? lastDeclared->getNextSibling() : currentScope->getFirstChild();
    for (; nested != nullptr; nested = nested->getNextSibling())
        allocateLocal("", nested, nested->getRecord() == nullptr);
    const int32_t entry = program->currentAddress();
    for (VELK::Statement* statement : *block) statement->accept(this);
    emitAt(source_range_t(), Opcode::Halt);
    return entry;
}
