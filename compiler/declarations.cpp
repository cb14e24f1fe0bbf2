// Declarations and variables: the runtime variables of declared objects, element by element,
// and the declarations and statements of query blocks.
#include <limits>
#include <string>
#include <tuple>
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
    const type_t& type = symbol->getType();
    const size_t first = system->getVariables().size();
    symbol->setAbsoluteOffset(static_cast<uint32_t>(first));
    if (type.isKind(TypeKind::CHANNEL)) {
        system->addConstant(ChannelTable::add(type.isKind(TypeKind::URGENT), type.isKind(TypeKind::BROADCAST),
                                              name->of(static_cast<uint32_t>(first))));
    } else if (type.isKind(TypeKind::BOOL)) {
        addScalarVariable(name, type, 0, 1, nextInitialValue() != 0 ? 1 : 0, isStatic);
    } else {
        compileInteger(name, type, isStatic);
    }
    symbol->setSize(1);
}

void Compiler::compileInteger(const Counted<VariableName>& name, const type_t& type, bool isStatic)
{
    const int32_t value = nextInitialValue();
    int32_t lower = std::numeric_limits<int32_t>::min();
    int32_t upper = std::numeric_limits<int32_t>::max();
    if (hasRange(type)) {
        std::tie(lower, upper) = evaluateRange(type);
        const source_range_t at = declaredAt(type);
        if (lower > upper)
            throw CompileError("Upper bound must be larger than lower bound", at.start, at.end);
        if (value < lower || value > upper)
            throw CompileError("Initial value out of range", at.start, at.end);
    }
    addScalarVariable(name, type, lower, upper, value, isStatic);
}

void Compiler::addScalarVariable(const Counted<VariableName>& name, const type_t& type, int32_t lower,
                                 int32_t upper, int32_t value, bool isStatic)
{
    if (type.isConstant()) {
        system->addConstant(value);
    } else if (isStatic) {
        const auto index = static_cast<uint32_t>(system->getVariables().size());
        system->addStaticVariable(name->of(index), lower, upper)->setValue(nullptr, value);
    } else if (type.isKind(TypeKind::META)) {
        scalarsetInfo.addMetaVariable(type, system->addMetaVariable(name, lower, upper, value));
    } else {
        scalarsetInfo.addVariable(type, system->addStateVariable(name, lower, upper, value));
    }
}

void Compiler::compileArray(const std::string& name, Symbol* array, bool isStatic)
{
    const type_t& type = array->getType();
    const type_t element = type.subType();
    const int64_t lower = array->getLowerBound();
    const int64_t upper = array->getUpperBound();
    scalarsetInfo.enterArray(type.getArraySize());
    if (element.isKind(TypeKind::BOOL) && !type.isConstant() && !element.isConstant() && !isStatic) {
        // Booleans of the state are packed into bits, one bit per element.
        std::vector<bool> bits;
        for (int64_t i = lower; i <= upper; ++i) bits.push_back(nextInitialValue() != 0);
        const bool meta = element.isKind(TypeKind::META);
        const std::vector<Variable*> elements =
            meta ? system->addMetaBitArray(name, bits) : system->addStateBitArray(name, bits);
        for (int64_t i = lower; i <= upper; ++i) {
            scalarsetInfo.pushIndex(static_cast<int32_t>(i));
            Variable* variable = elements[static_cast<size_t>(i - lower)];
            if (meta) {
                scalarsetInfo.addMetaVariable(element, variable);
            } else {
                scalarsetInfo.addVariable(element, variable);
            }
            scalarsetInfo.popIndex();
        }
    } else if (isScalar(innerOf(array))) {
        // One variable per element, all sharing one name record: an element of a large array
        // costs no name of its own.
        const Counted<VariableName> names = system->elementNames(name, static_cast<int32_t>(lower));
        for (int64_t i = lower; i <= upper; ++i) {
            scalarsetInfo.pushIndex(static_cast<int32_t>(i));
            compileScalar(names, innerOf(array), isStatic);
            scalarsetInfo.popIndex();
        }
    } else {
        for (int64_t i = lower; i <= upper; ++i) {
            scalarsetInfo.pushIndex(static_cast<int32_t>(i));
            compileVariable(elementName(name, static_cast<int32_t>(i)), innerOf(array), isStatic);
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
