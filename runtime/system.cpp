// The runtime system: builder operations, lookup, printing and channel priorities.
#include "runtime/system.h"

#include <ostream>
#include <typeinfo>

#include <boost/format.hpp>

#include "runtime/exceptions.h"
#include "runtime/symbolic_state.h"
#include "runtime/trivial_expressions.h"

System::System() = default;

System::~System()
{
    for (SymbolicState* state : pool) delete state;
    pool.clear();
}

Variable* System::addVariable(Counted<Variable> variable)
{
    variable->setIndex(static_cast<uint32_t>(variables.size()));
    variables.push_back(std::move(variable));
    return variables.back().get();
}

Variable* System::addConstant(int32_t value)
{
    return addVariable(Counted<Variable>(new ConstantVariable(value)));
}

Variable* System::addProcess(Counted<Process> process)
{
    const int number = static_cast<int>(processes.size());
    process->setNumber(number);
    processes.push_back(std::move(process));
    return addConstant(number);
}

Variable* System::addClock(const std::string& name)
{
    clocks.push_back(static_cast<int>(variables.size()));
    return addVariable(Counted<Variable>(new ClockVariable(name, static_cast<int32_t>(clocks.size() - 1))));
}

Variable* System::addStaticVariable(const std::string& name, int32_t min, int32_t max)
{
    return addVariable(Counted<Variable>(new StaticVariable(name, min, max)));
}

Variable* System::addStateVariable(const std::string& name, int32_t min, int32_t max, int32_t initial)
{
    return addStateVariable(Counted<VariableName>(new VariableName(name)), min, max, initial);
}

Variable* System::addStateVariable(Counted<VariableName> name, int32_t min, int32_t max, int32_t initial)
{
    const int index = static_cast<int>(variables.size());
    stateVariables.push_back(index);
    initialised.push_back(index);
    return addVariable(Counted<Variable>(new StateVariable(std::move(name), min, max, initial, integerCount++)));
}

Variable* System::addMetaVariable(const std::string& name, int32_t min, int32_t max, int32_t initial)
{
    return addMetaVariable(Counted<VariableName>(new VariableName(name)), min, max, initial);
}

Variable* System::addMetaVariable(Counted<VariableName> name, int32_t min, int32_t max, int32_t initial)
{
    const int index = static_cast<int>(variables.size());
    metaVariables.push_back(index);
    initialised.push_back(index);
    return addVariable(Counted<Variable>(new MetaVariable(std::move(name), min, max, initial, metaCount++)));
}

Counted<VariableName> System::elementNames(const std::string& array, int32_t first) const
{
    return Counted<VariableName>(new VariableName(array, static_cast<uint32_t>(variables.size()), first));
}

std::vector<Variable*> System::addStateBitArray(const std::string& name, const std::vector<bool>& initial)
{
    return addBitArray(name, initial, false);
}

std::vector<Variable*> System::addMetaBitArray(const std::string& name, const std::vector<bool>& initial)
{
    return addBitArray(name, initial, true);
}

std::vector<Variable*> System::addBitArray(const std::string& name, const std::vector<bool>& initial,
                                           bool meta)
{
    std::vector<Variable*> result;
    result.reserve(initial.size());
    int& words = meta ? metaCount : integerCount;
    std::vector<int>& listed = meta ? metaVariables : stateVariables;
    int word = -1;
    const Counted<VariableName> element = elementNames(name, 0);
    for (size_t j = 0; j < initial.size(); ++j) {
        const int bit = static_cast<int>(j % 32);
        if (bit == 0) word = words++;
        const int index = static_cast<int>(variables.size());
        listed.push_back(index);
        initialised.push_back(index);
        const int32_t value = initial[j] ? 1 : 0;
        Counted<Variable> variable = meta
                                         ? Counted<Variable>(new MetaBitVariable(element, bit, value, word))
                                         : Counted<Variable>(new StateBitVariable(element, bit, value, word));
        result.push_back(addVariable(std::move(variable)));
    }
    return result;
}

Variable* System::addLocationVariable(int process, const Location* location)
{
    return addVariable(Counted<Variable>(new LocationVariable(location->getName(), process, location)));
}

void System::addDistanceVariable()
{
    if (findVariable("#dist") == nullptr) addMetaVariable("#dist", 0, 2147483647, 0);
}

void System::addDepthCounter()
{
    if (findVariable("#depth") != nullptr) return;
    Variable* depth = addMetaVariable("#depth", 0, 2147483647, 0);
    addAfterUpdate(Counted<Expression>(new IncrementVariable(depth)));
}

namespace {
/// e appended to the update held in slot, as a comma expression after it.
void appendUpdate(Counted<Expression>& slot, Counted<Expression> e)
{
    if (!slot) {
        slot = std::move(e);
    } else {
        slot = Counted<Expression>(new CommaExpression(slot, std::move(e)));
    }
}
}  // namespace

void System::addBeforeUpdate(Counted<Expression> e) { appendUpdate(beforeUpdate, std::move(e)); }

void System::addAfterUpdate(Counted<Expression> e) { appendUpdate(afterUpdate, std::move(e)); }

void System::addProgressMeasure(Counted<Expression> guard, Counted<Expression> measure)
{
    progressMeasures.push_back({std::move(guard), std::move(measure)});
}

void System::reserveLocations(size_t n) { locationTable.reserve(n); }

void System::truncateVariables(size_t n)
{
    if (n < variables.size()) variables.resize(n);
}

void System::finalizeProcesses()
{
    const ClockCollector collect = [this](const std::set<int>& indices) { return collectClocks(indices); };
    for (const Counted<Process>& process : processes) process->prepare(collect);
}

void System::enablePriorities(int channelCount)
{
    hasPriorities = true;
    priorities.resize(channelCount + 1);
}

void System::addPriorities(const std::vector<int>& higher, const std::vector<int>& lower)
{
    for (int a : higher)
        for (int b : lower) priorities.set(a, b);
}

void System::addDefaultPriorities(const std::vector<bool>& named)
{
    const int n = priorities.size();
    const auto isNamed = [&named](int i) { return static_cast<size_t>(i) < named.size() && named[i]; };
    for (int i = 1; i < n; ++i) {
        if (!isNamed(i)) continue;
        for (int j = 1; j < n; ++j) {
            if (isNamed(j)) continue;
            priorities.set(i, j, priorities.test(i, 0));
            priorities.set(j, i, priorities.test(0, i));
        }
    }
}

bool System::computePriorities(std::string& message)
{
    priorities.close();
    int a = 0;
    int b = 0;
    if (priorities.findInconsistency(a, b)) {
        message = (boost::format("Incosistent priorities for channels %1% and %2%") % a % b).str();
        return false;
    }
    if (priorities.isTotal()) totalPriorityOrder = true;
    return true;
}

Variable* System::findVariable(const std::string& name) const
{
    for (const Counted<Variable>& variable : variables)
        if (variable->hasName(name)) return variable.get();
    return nullptr;
}

std::set<int> System::collectClocks(const std::set<int>& variableIndices) const
{
    std::set<int> result;
    for (int index : variableIndices) {
        if (index < 0 || static_cast<size_t>(index) >= variables.size()) continue;
        Variable* variable = variables[index].get();
        if (typeid(*variable) == typeid(ClockVariable)) result.insert(variable->getValue(nullptr));
    }
    return result;
}

void System::printVariables(std::ostream& out) const
{
    for (const Counted<Variable>& variable : variables) {
        variable->printLayout(out);
        out << '\n';
    }
}

void System::accept(ModelVisitor& visitor)
{
    for (const Counted<Process>& process : processes) process->accept(visitor);
    visitor.visitSystem(this);
}

void System::printLocations(std::ostream& out, PublicState* state) const
{
    for (const Counted<Process>& process : processes)
        out << process->getName() << '.' << state->getLocation(process->getNumber())->getName() << ' ';
}

void System::printValues(std::ostream& out, PublicState* state) const
{
    for (int index : initialised) {
        Variable* variable = variables[index].get();
        out << variable->getName() << '=' << variable->getValue(state) << ' ';
    }
}
