// Arrays whose elements hold several variables (records, nested arrays) as one variable record:
// the element's variables repeat in the table, so that an element costs its table entries and
// its initial values, not a record per variable.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/symbol.h"
#include "runtime/exceptions.h"
#include "runtime/system.h"
#include "runtime/variable.h"

using VELK::source_range_t;
using VELK::type_t;
namespace TypeKind = VELK::TypeKind;

namespace {
/// Where the variables of a declaration live.
enum class Storage { constant, staticValue, meta, state };

Storage storageOf(const type_t& type, bool isStatic)
{
    if (type.isConstant()) return Storage::constant;
    if (isStatic) return Storage::staticValue;
    return type.isKind(TypeKind::META) ? Storage::meta : Storage::state;
}
}  // namespace

bool Compiler::namesFitUncut(const std::string& name, const std::vector<ElementField>& fields)
{
    size_t longest = 0;
    for (const Compiler::ElementField& field : fields) longest = std::max(longest, field.suffix.size());
    return name.size() + std::string("[-2147483648]").size() + longest <= 255;
}

bool Compiler::collectFields(Symbol* node, const std::string& suffix, bool isStatic,
                             std::vector<ElementField>& fields)
{
    const type_t& type = node->getType();
    if (isScalar(node)) {
        if (type.isKind(TypeKind::CHANNEL) || fields.size() >= maxRecordFields) return false;
        fields.push_back(ElementField{suffix, node});
        return true;
    }
    if (node->isReference()) return false;
    if (type.isKind(TypeKind::STRUCT)) {
        for (Symbol* field = node->getFirstChild(); field != nullptr; field = field->getNextSibling())
            if (!collectFields(field, suffix + "." + field->getName(), isStatic, fields)) return false;
        return true;
    }
    if (!type.isKind(TypeKind::ARRAY) || packsBits(type, isStatic)) return false;
    const int64_t lower = node->getLowerBound();
    const int64_t upper = node->getUpperBound();
    if (valueCount(lower, upper) > maxRecordFields) return false;
    Symbol* inner = innerOf(node);
    for (int64_t i = lower; i <= upper; ++i)
        if (!collectFields(inner, suffix + "[" + std::to_string(i) + "]", isStatic, fields)) return false;
    return true;
}

bool Compiler::compileRecordArray(const std::string& name, Symbol* array, bool isStatic)
{
    const uint64_t count = valueCount(array->getLowerBound(), array->getUpperBound());
    // Element by element wherever the scalarset information hears of the variables, so that it
    // hears of each as before: int m[1][Id] as one record reported no inner dimension, and the
    // symmetry reduction swapped the processes P(i) without their slots m[0][i]. A P(i) that
    // sets m[0][i] = 1 and goes to Err only while m[0][i] == 0 was found to reach Err.
    if (count == 0 || reachesScalarsets(innerOf(array))) return false;
    std::vector<ElementField> fields;
    if (!collectFields(innerOf(array), "", isStatic, fields) || fields.empty() ||
        !namesFitUncut(name, fields))
        return false;
    const Storage storage = storageOf(fields.front().symbol->getType(), isStatic);
    for (const ElementField& field : fields)
        if (storageOf(field.symbol->getType(), isStatic) != storage) return false;
    // The initial values in the order the elements would consume them, each field's range
    // evaluated where its first element would.
    std::vector<FieldRange> ranges;
    ranges.reserve(fields.size());
    std::vector<int32_t> values(count * fields.size());
    for (size_t k = 0; k < values.size(); ++k) {
        const type_t& type = fields[k % fields.size()].symbol->getType();
        if (k < fields.size()) ranges.push_back(scalarRange(type));
        const FieldRange& range = ranges[k % fields.size()];
        int32_t value = nextInitialValue();
        if (type.isKind(TypeKind::BOOL)) value = value != 0 ? 1 : 0;
        if (value < range.min || value > range.max) {
            const source_range_t at = declaredAt(type);
            throw CompileError("Initial value out of range", at.start, at.end);
        }
        values[k] = value;
    }
    const auto first = static_cast<uint32_t>(system->getVariables().size());
    Counted<VariableName> names = arrayNames(name, array, fields);
    switch (storage) {
    case Storage::constant:
        system->addConstants(std::move(values));
        break;
    case Storage::staticValue:
        system->addStaticRecords(std::move(names), std::move(ranges), std::move(values));
        break;
    case Storage::meta:
        system->addMetaRecords(std::move(names), std::move(ranges), std::move(values));
        break;
    case Storage::state:
        system->addStateRecords(std::move(names), std::move(ranges), std::move(values));
        break;
    }
    placeLastElement(innerOf(array), first + static_cast<uint32_t>((count - 1) * fields.size()));
    return true;
}

bool Compiler::reachesScalarsets(const Symbol* element) const
{
    return scalarsetInfo.collects() || holdsScalarset(element);
}

bool Compiler::holdsScalarset(const Symbol* node)
{
    if (node->isReference()) return false;  // the referenced object is reported where declared
    const type_t& type = node->getType();
    if (type.isKind(TypeKind::SCALAR)) return true;
    if (type.isKind(TypeKind::STRUCT)) {
        for (const Symbol* field = node->getFirstChild(); field != nullptr; field = field->getNextSibling())
            if (holdsScalarset(field)) return true;
        return false;
    }
    return type.isKind(TypeKind::ARRAY) &&
           (type.getArraySize().isKind(TypeKind::SCALAR) || holdsScalarset(innerOf(node)));
}

bool Compiler::allocateStaticArray(const std::string& name, Symbol* array)
{
    const uint64_t count = valueCount(array->getLowerBound(), array->getUpperBound());
    std::vector<ElementField> fields;
    if (count == 0 || !collectFields(innerOf(array), "", true, fields) || fields.empty() ||
        !namesFitUncut(name, fields))
        return false;
    std::vector<FieldRange> ranges;
    ranges.reserve(fields.size());
    for (const ElementField& field : fields) ranges.push_back(scalarRange(field.symbol->getType()));
    std::vector<int32_t> values(count * fields.size());
    for (size_t k = 0; k < values.size(); ++k) values[k] = ranges[k % ranges.size()].min;
    const auto first = static_cast<uint32_t>(system->getVariables().size());
    system->addStaticRecords(arrayNames(name, array, fields), std::move(ranges), std::move(values));
    placeLastElement(innerOf(array), first + static_cast<uint32_t>((count - 1) * fields.size()));
    return true;
}

Counted<VariableName> Compiler::arrayNames(const std::string& name, const Symbol* array,
                                           const std::vector<ElementField>& fields) const
{
    // An element of one variable of its own is named by the index alone ("a[7]").
    if (fields.size() == 1 && fields.front().suffix.empty()) return system->elementNames(name, array->getLowerBound());
    std::vector<std::string> suffixes;
    suffixes.reserve(fields.size());
    for (const ElementField& field : fields) suffixes.push_back(field.suffix);
    return system->recordNames(name, array->getLowerBound(), std::move(suffixes));
}

void Compiler::placeLastElement(Symbol* element, uint32_t last)
{
    element->setAbsoluteOffset(last);
    const type_t& type = element->getType();
    if (type.isKind(TypeKind::STRUCT)) {
        for (Symbol* field = element->getFirstChild(); field != nullptr; field = field->getNextSibling())
            placeLastElement(field, last + field->getOffset());
    } else if (type.isKind(TypeKind::ARRAY)) {
        const uint64_t count = valueCount(element->getLowerBound(), element->getUpperBound());
        Symbol* inner = innerOf(element);
        if (count > 0) placeLastElement(inner, last + static_cast<uint32_t>((count - 1) * inner->getSize()));
    } else {
        element->setSize(1);
    }
}

bool Compiler::initialiseDefaultArray(Symbol* array)
{
    Symbol* element = array;
    uint64_t count = 1;
    for (; element->getType().isKind(TypeKind::ARRAY); element = innerOf(element))
        count *= valueCount(element->getLowerBound(), element->getUpperBound());
    const uint64_t words = count * element->getSize();
    // A short array keeps its push per element: as few instructions as the copies, or fewer.
    if (words <= pushedArrayWords) return false;
    // A push per element made the code and each call's stack grow with the array (int a[10000000]
    // in a function took 3 GB); the doubling copies take about log2(count) instructions.
    const VELK::expression_t value = makeDefaultInitialiser(element);
    const auto first = static_cast<int32_t>(array->absoluteOffset());
    emit(value, Opcode::Push, first);
    generateValue(value);
    emit(value, Opcode::StoreN, static_cast<int32_t>(element->getSize()));
    emit(value, Opcode::Pop);
    for (uint64_t filled = element->getSize(); filled < words;) {
        const uint64_t copied = std::min(filled, words - filled);
        emit(value, Opcode::Push, first + static_cast<int32_t>(filled));
        emit(value, Opcode::Push, first);
        emit(value, Opcode::AssignN, static_cast<int32_t>(copied));
        emit(value, Opcode::Pop);
        filled += copied;
    }
    return true;
}
