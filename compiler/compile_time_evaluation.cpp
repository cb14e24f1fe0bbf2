// Compile-time evaluation: constants, initial values and default initialisers, the layout of
// declared objects, static variables, and the channel numbers of priority declarations.
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <boost/format.hpp>

#include "compiler/compiler.h"
#include "compiler/program.h"
#include "compiler/scoped_value.h"
#include "compiler/symbol.h"
#include "lang/core/records.h"
#include "runtime/exceptions.h"
#include "runtime/system.h"
#include "runtime/variable.h"

using VELK::expression_t;
using VELK::source_range_t;
using VELK::type_t;
namespace ExprKind = VELK::ExprKind;
namespace TypeKind = VELK::TypeKind;

namespace {
constexpr int32_t largestInt = std::numeric_limits<int32_t>::max();

/// One compile-time run. The code emitted for it and, unless kept, the variables made for it
/// (call temporaries) are cut away again however the run ends, so that a failed evaluation
/// leaves nothing behind that a later one could trip over.
class CompileTimeRun
{
public:
    CompileTimeRun(Program& program, System& system)
        : program(program), system(system), entry(program.currentAddress()),
          depthBound(program.getDepthBound()), variables(system.getVariables().size())
    {}
    ~CompileTimeRun()
    {
        program.truncate(entry);
        // Else every evaluation raised the bound for good: the range of each of the elements of
        // struct { int x; } s[1000000] grew the stack to millions of words.
        program.restoreDepthBound(depthBound);
        if (!variablesKept) system.truncateVariables(variables);
    }
    CompileTimeRun(const CompileTimeRun&) = delete;
    CompileTimeRun& operator=(const CompileTimeRun&) = delete;

    /// Ends the code emitted since construction with halt at range and runs it with no state;
    /// the stack slot of the result.
    int32_t run(const source_range_t& range)
    {
        program.emit(range.start, range.end, Opcode::Halt);
        return program.run(nullptr, entry);
    }
    /// The variables made meanwhile stay.
    void keepVariables() { variablesKept = true; }

private:
    Program& program;
    System& system;
    int32_t entry;
    int32_t depthBound;
    size_t variables;
    bool variablesKept = false;
};

/// Number of elements of the index range lower..upper; 0 when it is empty.
int64_t countOf(int32_t lower, int32_t upper) { return upper < lower ? 0 : int64_t{upper} - lower + 1; }

void mark(std::vector<bool>& named, int32_t channel)
{
    if (channel < 0) throw Bug(boost::format("Channel number %1% below 0") % channel);
    if (named.size() <= static_cast<size_t>(channel)) named.resize(static_cast<size_t>(channel) + 1, false);
    named[static_cast<size_t>(channel)] = true;
}
}  // namespace

std::string Compiler::elementName(const std::string& array, int32_t index)
{
    // Cut at 255 characters: formatted into a fixed buffer, an array whose name has 300
    // characters would otherwise be written past the buffer's end.
    char name[256];
    std::snprintf(name, sizeof name, "%s[%d]", array.c_str(), index);
    return name;
}

Symbol* Compiler::innerOf(const Symbol* node)
{
    Symbol* inner = node->getFirstChild();
    if (inner == nullptr) throw Bug(boost::format("No layout inside %1%") % node->getType().toString());
    return inner;
}

bool Compiler::hasRange(const type_t& type)
{
    for (type_t node = type; node.size() > 0; node = node[0]) {
        const int kind = node.getKind();
        if (kind == TypeKind::RANGE) return true;
        if (!node.isPrefix() && kind != TypeKind::LABEL && kind != TypeKind::REF) return false;
    }
    return false;
}

source_range_t Compiler::declaredAt(const type_t& type)
{
    for (type_t node = type; !node.isUnknown(); node = node[0]) {
        const source_range_t& at = node.getPosition();
        if (at.start <= at.end || node.size() == 0) return at;
    }
    return {};
}

std::pair<int32_t, int32_t> Compiler::evaluateRange(const type_t& type)
{
    if (!hasRange(type)) {
        if (type.isKind(TypeKind::BOOL)) return {0, 1};
        throw Bug(boost::format("The type %1% has no range") % type.toString());
    }
    const std::pair<expression_t, expression_t> bounds = type.getRange();
    const int32_t lower = evaluateConstant(bounds.first);
    return {lower, evaluateConstant(bounds.second)};
}

bool Compiler::hasEmptyRange(const type_t& type)
{
    if (!hasRange(type)) return false;
    const auto [lower, upper] = evaluateRange(type);
    return upper < lower;
}

int32_t Compiler::evaluateConstant(const expression_t& expression)
{
    const ScopedValue<bool> ownRanges(constraintCode, false);
    CompileTimeRun run(*program, *system);
    generateValue(expression);
    return program->stackAt(run.run(expression.getPosition()));
}

void Compiler::evaluateList(const expression_t& expression, std::vector<int32_t>& values)
{
    if (expression.getKind() == ExprKind::COMMA) {
        evaluateList(expression[0], values);
        evaluateList(expression[1], values);
        return;
    }
    values.push_back(evaluateConstant(expression));
}

bool Compiler::evaluateInto(const expression_t& expression, std::vector<int32_t>& words, bool asReference)
{
    const ScopedValue<bool> ownRanges(constraintCode, false);
    CompileTimeRun run(*program, *system);
    bool reference = false;
    if (asReference) {
        reference = generate(expression) != nullptr;
    } else {
        generateValue(expression);
    }
    const int32_t top = run.run(expression.getPosition());
    if (reference) run.keepVariables();
    std::vector<int32_t> value;
    value.reserve(static_cast<size_t>(top));
    for (int32_t slot = 1; slot <= top; ++slot) value.push_back(program->stackAt(slot));
    words.insert(words.begin(), value.begin(), value.end());
    return reference;
}

expression_t Compiler::makeDefaultInitialiser(Symbol* symbol)
{
    const source_range_t none;
    // A reference bound to nothing refers to constants holding the default of its object.
    if (symbol->isReference()) return makeDefaultInitialiser(innerOf(symbol));
    const type_t& type = symbol->getType();
    if (type.isKind(TypeKind::INT) || type.isKind(TypeKind::SCALAR)) {
        return expression_t::createConstant(defaultValue(type), none);
    }
    if (type.isKind(TypeKind::STRUCT)) {
        std::vector<expression_t> fields;
        for (Symbol* field = symbol->getFirstChild(); field != nullptr; field = field->getNextSibling()) {
            fields.push_back(makeDefaultInitialiser(field));
        }
        return expression_t::createNary(ExprKind::LIST, fields, none);
    }
    if (type.isKind(TypeKind::ARRAY)) {
        const expression_t element = makeDefaultInitialiser(innerOf(symbol));
        const int64_t count = countOf(symbol->getLowerBound(), symbol->getUpperBound());
        return expression_t::createNary(ExprKind::LIST,
                                        std::vector<expression_t>(static_cast<size_t>(count), element), none);
    }
    return expression_t::createConstant(0, none);
}

int32_t Compiler::defaultValue(const type_t& type)
{
    if (!hasRange(type)) return 0;
    const auto [lower, upper] = evaluateRange(type);
    return lower <= 0 && 0 <= upper ? 0 : lower;
}

void Compiler::appendDefaultValues(Symbol* symbol, std::vector<int32_t>& words)
{
    const type_t& type = symbol->getType();
    if (type.isKind(TypeKind::INT) || type.isKind(TypeKind::SCALAR)) {
        words.push_back(defaultValue(type));
    } else if (type.isKind(TypeKind::STRUCT)) {
        for (Symbol* field = symbol->getFirstChild(); field != nullptr; field = field->getNextSibling())
            appendDefaultValues(field, words);
    } else if (type.isKind(TypeKind::ARRAY)) {
        const size_t start = words.size();
        appendDefaultValues(innerOf(symbol), words);
        const size_t element = words.size() - start;
        const auto count = static_cast<size_t>(countOf(symbol->getLowerBound(), symbol->getUpperBound()));
        words.reserve(start + element * count);
        for (size_t k = 1; k < count; ++k)
            for (size_t j = 0; j < element; ++j) words.push_back(words[start + j]);
    } else {
        words.push_back(0);
    }
}

void Compiler::prepareInitialValues(Symbol* symbol)
{
    // Freed, not cleared: the values of int a[10000000] would stay beside the model otherwise.
    std::vector<int32_t>().swap(initialValues);
    const expression_t& given = symbol->getExpression();
    if (given.empty() && !symbol->isReference()) {
        // The values of the default initialiser, without compiling and running it: as code it
        // took a push, its source positions and a stack slot per element, kept by the program.
        appendDefaultValues(symbol, initialValues);
        cursor = 0;
        return;
    }
    const expression_t initialiser = given.empty() ? makeDefaultInitialiser(symbol) : given;
    const bool reference = evaluateInto(initialiser, initialValues, symbol->isReference());
    if (symbol->isReference() && !reference) {
        // A reference bound to a value refers to new constants holding that value.
        const int32_t first = static_cast<int32_t>(system->getVariables().size());
        for (int32_t word : initialValues) system->addConstant(word);
        initialValues.assign(1, first);
    }
    cursor = 0;
}

void Compiler::evaluateBounds(Symbol* symbol) { evaluateBoundsOf(symbol, symbol); }

void Compiler::evaluateBoundsOf(Symbol* symbol, const Symbol* declaration)
{
    const type_t& type = symbol->getType();
    if (symbol->isReference()) {
        evaluateBoundsOf(innerOf(symbol), declaration);
        symbol->setSize(1);
    } else if (type.isKind(TypeKind::STRUCT)) {
        uint64_t size = 0;
        for (Symbol* field = symbol->getFirstChild(); field != nullptr; field = field->getNextSibling()) {
            evaluateBoundsOf(field, declaration);
            field->setOffset(static_cast<uint32_t>(size));
            size += field->getSize();
            checkLayoutSize(size, declaration);
        }
        symbol->setSize(static_cast<uint32_t>(size));
    } else if (type.isKind(TypeKind::ARRAY)) {
        Symbol* element = innerOf(symbol);
        evaluateBoundsOf(element, declaration);
        const auto [lower, upper] = evaluateRange(type.getArraySize());
        symbol->setBounds(lower, upper);
        element->setOffset(0);
        // In 64 bits: int a[100000][100000] has 10^10 elements, which 32 bits wrap to a small size.
        const uint64_t size = uint64_t{element->getSize()} * static_cast<uint64_t>(countOf(lower, upper));
        checkLayoutSize(size, declaration);
        symbol->setSize(static_cast<uint32_t>(size));
    } else if (type.isKind(TypeKind::PROCESS) || type.isKind(TypeKind::FREEPROCESS)) {
        // One expansion level per free parameter, each carrying that parameter's range.
        const auto* instance = static_cast<const VELK::instance_t*>(symbol->getRecord());
        Symbol* level = symbol;
        for (int32_t i = 0; instance != nullptr && i < instance->unbound && level != nullptr; ++i) {
            const auto [lower, upper] =
                evaluateRange(instance->parameters[static_cast<uint32_t>(i)].getType());
            level->setBounds(lower, upper);
            level = level->getFirstChild();
        }
    } else if (symbol->getFirstChild() == nullptr) {
        symbol->setSize(1);
    }
}

void Compiler::checkLayoutSize(uint64_t variables, const Symbol* declaration)
{
    if (variables <= maxLayoutVariables) return;
    const source_range_t at = declaredAt(declaration->getType());
    throw CompileError((boost::format("The declaration of %1% is too large: more than %2% variables") %
                        declaration->getName() % maxLayoutVariables)
                           .str(),
                       at.start, at.end);
}

Compiler::QuantifierScope Compiler::enterQuantifier(uint64_t count, const expression_t& body,
                                                    const source_range_t& at)
{
    // forall (i : int[0,60000]) forall (j : int[0,60000]) expands to 3.6e9 instances.
    checkExpansion(count * enclosingQuantifierInstances, "quantifier", "instances", at);
    chargeExpansion(count, partsOf(body), "quantifier", at);
    return QuantifierScope(enclosingQuantifierInstances, count);
}

void Compiler::chargeExpansion(uint64_t instances, uint64_t partsEach, const char* construct,
                               const source_range_t& at)
{
    // Both factors are at most maxExpansion and the size of a model text: no wrap.
    const uint64_t total = expandedParts + instances * partsEach;
    if (total > maxExpandedParts) {
        throw CompileError((boost::format("The %1% brings the model's expansions to %2% parts, more than the "
                                          "%3% supported") %
                            construct % total % maxExpandedParts)
                               .str(),
                           at.start, at.end);
    }
    expandedParts = total;
}

uint64_t Compiler::partsOf(const expression_t& expression)
{
    if (expression.empty()) return 0;
    uint64_t parts = 1;
    for (int k = 0; k < expression.getSize(); ++k) parts += partsOf(expression[k]);
    return parts;
}

void Compiler::checkExpansion(uint64_t count, const char* construct, const char* unit,
                              const source_range_t& at)
{
    if (count <= maxExpansion) return;
    throw CompileError((boost::format("The %1% expands to %2% %3%, more than the %4% supported") % construct %
                        count % unit % maxExpansion)
                           .str(),
                       at.start, at.end);
}

void Compiler::allocateStatic(const std::string& prefix, Symbol* symbol)
{
    const std::string name = prefix + symbol->getName();
    const type_t& type = symbol->getType();
    const size_t first = system->getVariables().size();
    symbol->setAbsoluteOffset(static_cast<uint32_t>(first));
    if (symbol->isReference()) {
        system->addStaticVariable(name, 0, largestInt);
        evaluateBounds(innerOf(symbol));
    } else if (type.isKind(TypeKind::ARRAY)) {
        const auto [lower, upper] = evaluateRange(type.getArraySize());
        symbol->setBounds(lower, upper);
        // One record where the elements hold integers and booleans only: a record per element
        // made int a[10000000] in a function cost some 300 bytes an element.
        if (!allocateStaticArray(name, symbol)) {
            for (int64_t i = lower; i <= upper; ++i)
                allocateStatic(elementName(name, static_cast<int32_t>(i)), innerOf(symbol));
        }
    } else if (type.isKind(TypeKind::STRUCT)) {
        for (Symbol* field = symbol->getFirstChild(); field != nullptr; field = field->getNextSibling()) {
            allocateStatic(name + ".", field);
        }
    } else if (type.isKind(TypeKind::INT) || type.isKind(TypeKind::SCALAR) || type.isKind(TypeKind::BOOL)) {
        const FieldRange range = scalarRange(type);
        system->addStaticVariable(name, range.min, range.max);
    } else {
        throw Bug("Cannot add variable");
    }
    symbol->setSize(static_cast<uint32_t>(system->getVariables().size() - first));
}

void Compiler::collectChannels(const expression_t& entry, std::vector<int32_t>& channels,
                               std::vector<bool>& named)
{
    if (entry.empty()) {
        mark(named, 0);
        channels.push_back(0);
        return;
    }
    std::vector<int32_t> words;
    evaluateInto(entry, words, false);
    if (words.empty()) return;  // an array without elements names no channel
    collectChannelRange(words.front(), entry.getType(), channels, named);
}

int32_t Compiler::collectChannelRange(int32_t first, const type_t& type, std::vector<int32_t>& channels,
                                      std::vector<bool>& named)
{
    if (type.isKind(TypeKind::ARRAY)) {
        const auto [lower, upper] = evaluateRange(type.getArraySize());
        const type_t element = type.subType();
        for (int64_t i = lower; i <= upper; ++i) first = collectChannelRange(first, element, channels, named);
        return first;
    }
    mark(named, first);
    channels.push_back(first);
    return first + 1;
}
