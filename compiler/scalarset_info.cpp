// Recording the scalarset structure of a model while it is compiled.
#include "compiler/scalarset_info.h"

#include <string>
#include <utility>

#include <boost/format.hpp>

#include "runtime/exceptions.h"

namespace {
// The nodes that wrap one type in child 0 without changing what it is.
bool isWrapper(const VELK::type_t& type)
{
    using namespace VELK::TypeKind;
    const int kind = type.getKind();
    return type.isPrefix() || kind == RANGE || kind == LABEL || kind == REF;
}

// The labels met on the way from type down to its scalar node, outermost first.
std::string scalarsetName(VELK::type_t type)
{
    std::string name;
    while (isWrapper(type) && type.size() > 0) {
        if (type.getKind() == VELK::TypeKind::LABEL) name += type.getSubEntry(0).label;
        type = type[0];
    }
    return name;
}

void append(ScalarsetInfo::Members& into, const ScalarsetInfo::Members& from)
{
    into.clocks.insert(into.clocks.end(), from.clocks.begin(), from.clocks.end());
    into.variables.insert(into.variables.end(), from.variables.begin(), from.variables.end());
    into.metaVariables.insert(into.metaVariables.end(), from.metaVariables.begin(), from.metaVariables.end());
    into.locations.insert(into.locations.end(), from.locations.begin(), from.locations.end());
}
}  // namespace

int32_t ScalarsetInfo::scalarsetOf(const VELK::type_t& type)
{
    if (!type.isKind(VELK::TypeKind::SCALAR)) return none;
    std::string name = scalarsetName(type);
    for (size_t i = 0; i < scalarsets.size(); ++i) {
        if (scalarsets[i].name == name) return static_cast<int32_t>(i);
    }
    scalarsets.push_back(Scalarset{std::move(name), {}, {}, {}});
    return static_cast<int32_t>(scalarsets.size() - 1);
}

ScalarsetInfo::Level& ScalarsetInfo::innermost(const char* operation)
{
    if (levels.empty())
        throw Bug(boost::format("ScalarsetInfo::%1% without an open array level") % operation);
    return levels.back();
}

template <typename Add>
void ScalarsetInfo::forOpenElements(Add add)
{
    for (Level& level : levels) {
        if (level.scalarset != none && level.current != none) add(level.elements[level.current]);
    }
}

void ScalarsetInfo::enterArray(const VELK::type_t& indexType)
{
    levels.push_back(Level{scalarsetOf(indexType), none, {}});
}

void ScalarsetInfo::pushIndex(int32_t index) { innermost("pushIndex").current = index; }

void ScalarsetInfo::popIndex() { innermost("popIndex").current = none; }

void ScalarsetInfo::leaveArray()
{
    Level level = std::move(innermost("leaveArray"));
    levels.pop_back();
    if (level.scalarset == none) return;
    std::map<int32_t, Members>& elements = scalarsets[static_cast<size_t>(level.scalarset)].elements;
    for (const auto& [index, members] : level.elements) append(elements[index], members);
}

void ScalarsetInfo::addClock(int32_t clock)
{
    forOpenElements([clock](Members& members) { members.clocks.push_back(clock); });
}

void ScalarsetInfo::addVariable(const VELK::type_t& type, Variable* variable)
{
    const int32_t own = scalarsetOf(type);
    if (own != none) scalarsets[static_cast<size_t>(own)].variables.push_back(variable);
    forOpenElements([variable](Members& members) { members.variables.push_back(variable); });
}

void ScalarsetInfo::addMetaVariable(const VELK::type_t& type, Variable* variable)
{
    const int32_t own = scalarsetOf(type);
    if (own != none) scalarsets[static_cast<size_t>(own)].metaVariables.push_back(variable);
    forOpenElements([variable](Members& members) { members.metaVariables.push_back(variable); });
}

void ScalarsetInfo::addLocation(int32_t process)
{
    forOpenElements([process](Members& members) { members.locations.push_back(process); });
}
