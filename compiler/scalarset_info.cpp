// Recording the scalarsets of a model, and what each of their elements owns, while it is compiled.
#include "compiler/scalarset_info.h"

#include <algorithm>
#include <string>
#include <utility>

#include <boost/format.hpp>

#include "compiler/compiler.h"
#include "runtime/exceptions.h"

namespace {
// The nodes that wrap one type in child 0 without changing what it is.
bool isWrapper(const VELK::type_t& type)
{
    using namespace VELK::TypeKind;
    const int kind = type.getKind();
    return type.isPrefix() || kind == RANGE || kind == LABEL || kind == REF;
}

// Labels the reader generates for a scalar type declaration ("#scalarsetN", "T::"); a typedef
// name is an alias and is left out.
bool isGeneratedLabel(const std::string& label)
{
    return !label.empty() &&
           (label[0] == '#' || (label.size() >= 2 && label.compare(label.size() - 2, 2, "::") == 0));
}

// The generated labels on the way from type down to its scalar node, outermost first.
// Looking at generated labels only: with typedef scalar[2] S; typedef S S2; a variable of
// type S2 and an array indexed by S must share one record, or a permutation of S would leave
// the variable unchanged while the array's elements move.
std::string identityOf(VELK::type_t type)
{
    std::string identity;
    while (isWrapper(type) && type.size() > 0) {
        if (type.getKind() == VELK::TypeKind::LABEL) {
            const std::string& label = type.getSubEntry(0).label;
            if (isGeneratedLabel(label)) identity += label;
        }
        type = type[0];
    }
    return identity;
}

void append(ScalarsetElementInfo& into, const ScalarsetElementInfo& from)
{
    into.locations.insert(into.locations.end(), from.locations.begin(), from.locations.end());
    into.clocks.insert(into.clocks.end(), from.clocks.begin(), from.clocks.end());
    into.variables.insert(into.variables.end(), from.variables.begin(), from.variables.end());
    into.metaVariables.insert(into.metaVariables.end(), from.metaVariables.begin(), from.metaVariables.end());
}
}  // namespace

ScalarsetRecord* ScalarsetInfo::getScalarset(const VELK::type_t& type)
{
    std::string identity = identityOf(type);
    if (!identity.empty()) {
        for (size_t i = 0; i < identities.size(); ++i) {
            if (identities[i] == identity) return &scalarsets[i];
        }
    }
    if (compiler == nullptr) throw Bug("ScalarsetInfo::getScalarset without a compiler");
    const std::pair<VELK::expression_t, VELK::expression_t> range = type.getRange();
    const int32_t lower = compiler->evaluateConstant(range.first);
    const int32_t upper = compiler->evaluateConstant(range.second);
    ScalarsetRecord& record = scalarsets.emplace_back();
    identities.push_back(std::move(identity));
    record.type = type;
    record.size = upper >= lower ? upper - lower + 1 : 0;
    record.elements.resize(static_cast<size_t>(record.size));
    for (int32_t i = 0; i < record.size; ++i) record.elements[static_cast<size_t>(i)].id = i;
    return &record;
}

void ScalarsetInfo::requireOpen(const char* operation, bool indexed) const
{
    const size_t open = scalarsetStack.size();
    const size_t expected = indexed ? open : open - 1;
    if (open == 0 || indexStack.size() != expected) {
        throw Bug(boost::format("ScalarsetInfo::%1% out of order (%2% dimensions open, %3% index values)") %
                  operation % open % indexStack.size());
    }
}

template <typename Add>
void ScalarsetInfo::forOpenElements(Add add)
{
    for (size_t i = 0; i < indexStack.size(); ++i) {
        if (scalarsetStack[i] != nullptr) add(elementMaps[i][indexStack[i]]);
    }
}

void ScalarsetInfo::enterArray(const VELK::type_t& indexType)
{
    scalarsetStack.push_back(indexType.isKind(VELK::TypeKind::SCALAR) ? getScalarset(indexType) : nullptr);
    elementMaps.emplace_back();
}

void ScalarsetInfo::pushIndex(int32_t value)
{
    requireOpen("pushIndex", false);
    indexStack.push_back(value);
}

void ScalarsetInfo::popIndex()
{
    requireOpen("popIndex", true);
    indexStack.pop_back();
}

void ScalarsetInfo::leaveArray()
{
    requireOpen("leaveArray", false);
    ScalarsetRecord* scalarset = scalarsetStack.back();
    const ElementMap collected = std::move(elementMaps.back());
    scalarsetStack.pop_back();
    elementMaps.pop_back();
    if (scalarset == nullptr) return;
    for (const auto& [index, element] : collected) {
        if (index < 0 || index >= scalarset->size) {
            throw Bug(boost::format("Index %1% outside a scalarset of size %2%") % index % scalarset->size);
        }
        append(scalarset->elements[static_cast<size_t>(index)], element);
    }
}

void ScalarsetInfo::addLocation(int32_t process)
{
    forOpenElements([process](ScalarsetElementInfo& element) { element.locations.push_back(process); });
}

void ScalarsetInfo::addClock(int32_t clock)
{
    forOpenElements([clock](ScalarsetElementInfo& element) { element.clocks.push_back(clock); });
}

void ScalarsetInfo::addVariable(const VELK::type_t& type, Variable* variable)
{
    if (type.isKind(VELK::TypeKind::SCALAR)) getScalarset(type)->data.push_back(variable);
    forOpenElements([variable](ScalarsetElementInfo& element) { element.variables.push_back(variable); });
}

void ScalarsetInfo::addMetaVariable(const VELK::type_t& type, Variable* variable)
{
    if (type.isKind(VELK::TypeKind::SCALAR)) getScalarset(type)->metadata.push_back(variable);
    forOpenElements([variable](ScalarsetElementInfo& element) { element.metaVariables.push_back(variable); });
}

bool ScalarsetInfo::collects() const
{
    return std::any_of(scalarsetStack.begin(), scalarsetStack.end(),
                       [](const ScalarsetRecord* scalarset) { return scalarset != nullptr; });
}
