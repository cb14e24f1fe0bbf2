// The runtime system: builder operations, lookup, printing and channel priorities.
#include "runtime/system.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <utility>

#include <boost/format.hpp>

#include "runtime/channel_table.h"
#include "runtime/exceptions.h"
#include "runtime/symbolic_state.h"
#include "runtime/trivial_expressions.h"

System::System() = default;

System::~System()
{
    // Pooled states belong to the system and are deleted only here, so no state taken from the
    // pool may outlive it.
    for (SymbolicState* state : pool) delete state;
    pool.clear();
}

namespace {
/// Room for extra more entries. Grows by an eighth instead of doubling: the table of a model
/// with one huge array then stays close to its size (doubling after it took twice the array).
void makeRoom(std::vector<Variable*>& table, size_t extra)
{
    const size_t needed = table.size() + extra;
    // For example, 1000 entries needing 100 more reserve 1100 + 137 = 1237. For small tables the
    // floor of 64 extra slots applies instead.
    if (needed > table.capacity()) table.reserve(needed + std::max<size_t>(needed / 8, 64));
}
}  // namespace

Variable* System::addVariable(Counted<Variable> variable)
{
    Variable* added = variable.get();
    // The index is the record's first slot, which is the table's current size. An array of five
    // elements added to a table of 10 takes slots 10 to 14, each naming the same record.
    added->setIndex(static_cast<uint32_t>(variables.size()));
    // Room first: when memory runs out, no table entry is left naming a record that is gone.
    makeRoom(variables, added->size());
    records.push_back(std::move(variable));
    // Every slot of a multi-element record points at that one record; getVariable tells the slots
    // apart by comparing the record's index with the slot.
    variables.insert(variables.end(), added->size(), added);
    return added;
}

Variable* System::getVariable(size_t index) const
{
    Variable* record = variables[index];
    if (record->getIndex() == index) return record;
    // A slot whose record starts elsewhere is an element. Its view is made once by elementAt and
    // cached in elementViews, so later calls return that same view.
    Counted<Variable>& view = elementViews[static_cast<uint32_t>(index)];
    if (!view) view = record->elementAt(static_cast<uint32_t>(index));
    return view.get();
}

Variable* System::addConstant(int32_t value)
{
    return addVariable(Counted<Variable>(new ConstantVariable(value)));
}

Variable* System::addProcess(Counted<Process> process)
{
    // The process number is its position before the push. The returned constant holds the same
    // number, so expressions can name the process by value.
    const int number = static_cast<int>(processes.size());
    process->setNumber(number);
    processes.push_back(std::move(process));
    return addConstant(number);
}

Variable* System::addClock(const std::string& name)
{
    // A zone keeps its dimension in 15 bits: clock c[32768] made dimension 32769, which
    // wrapped to 1 and gave wrong verdicts, and dimension 32768 wrapped to 0 and crashed.
    if (clocks.size() >= maxClocks) {
        // The check comes before anything is added, so a refused clock leaves every table
        // unchanged.
        throw RuntimeError("Too many clocks: a system has at most " + std::to_string(maxClocks) +
                           ", the reference clock included");
    }
    // clocks holds the clock's variable index. The clock's own number is its position in clocks,
    // which the ClockVariable receives as clocks.size() - 1.
    clocks.push_back(static_cast<int>(variables.size()));
    return addVariable(Counted<Variable>(new ClockVariable(name, static_cast<int32_t>(clocks.size() - 1))));
}

Variable* System::addStaticVariable(const std::string& name, int32_t min, int32_t max)
{
    return addVariable(Counted<Variable>(new StaticVariable(name, min, max)));
}

void System::listInitialised(uint32_t count, bool meta)
{
    // The new variables will start at the table's current size, so this must run before
    // addVariable. The count entries go into the state or meta list and into initialised, which
    // printValues walks.
    const int first = static_cast<int>(variables.size());
    (meta ? metaVariables : stateVariables).append(first, count);
    initialised.append(first, count);
}

Variable* System::addStateVariable(const std::string& name, int32_t min, int32_t max, int32_t initial)
{
    return addStateVariables(Counted<VariableName>(new VariableName(name)), min, max, {initial});
}

Variable* System::addMetaVariable(const std::string& name, int32_t min, int32_t max, int32_t initial)
{
    return addMetaVariables(Counted<VariableName>(new VariableName(name)), min, max, {initial});
}

Counted<VariableName> System::elementNames(const std::string& array, int32_t first) const
{
    return Counted<VariableName>(new VariableName(array, static_cast<uint32_t>(variables.size()), first));
}

template <typename Record, typename... Range>
Variable* System::addVectorVariables(Counted<VariableName> names, std::vector<int32_t> initial, bool meta,
                                     Range&&... range)
{
    // words is the running offset in the integer or meta vector. The record is built before words
    // advances: with integerCount 7 and three initial values, integerCount becomes 10.
    int& words = meta ? metaCount : integerCount;
    const auto count = static_cast<uint32_t>(initial.size());
    Counted<Variable> record(new Record(std::move(names), std::forward<Range>(range)..., std::move(initial), words));
    // Runs before addVariable, so the first index it lists is the one addVariable then gives the
    // record.
    listInitialised(count, meta);
    words += static_cast<int>(count);
    return addVariable(std::move(record));
}

Variable* System::addStateVariables(Counted<VariableName> names, int32_t min, int32_t max,
                                    std::vector<int32_t> initial)
{
    return addVectorVariables<StateVariable>(std::move(names), std::move(initial), false, min, max);
}

Variable* System::addMetaVariables(Counted<VariableName> names, int32_t min, int32_t max,
                                   std::vector<int32_t> initial)
{
    return addVectorVariables<MetaVariable>(std::move(names), std::move(initial), true, min, max);
}

Variable* System::addStaticVariables(Counted<VariableName> names, int32_t min, int32_t max, uint32_t count)
{
    return addVariable(Counted<Variable>(new StaticVariable(std::move(names), min, max, count)));
}

Counted<VariableName> System::recordNames(const std::string& array, int32_t first,
                                          std::vector<std::string> fields) const
{
    return Counted<VariableName>(
        new VariableName(array, static_cast<uint32_t>(variables.size()), first, std::move(fields)));
}

namespace {
/// Whether every field has the range of the first, so that a plain record checks them.
bool sameRanges(const std::vector<FieldRange>& ranges)
{
    // Each field is compared against the first; a single field always passes.
    return std::all_of(ranges.begin(), ranges.end(), [&ranges](const FieldRange& range) {
        return range.min == ranges.front().min && range.max == ranges.front().max;
    });
}
}  // namespace

template <typename Record>
Variable* System::addVectorRecords(Counted<VariableName> names, std::vector<FieldRange> ranges,
                                   std::vector<int32_t> initial, bool meta)
{
    // Equal ranges use the plain record type; only mixed ranges need FieldRecord's per-field
    // bounds.
    if (sameRanges(ranges)) {
        return addVectorVariables<Record>(std::move(names), std::move(initial), meta, ranges.front().min,
                                          ranges.front().max);
    }
    return addVectorVariables<FieldRecord<Record>>(std::move(names), std::move(initial), meta, std::move(ranges));
}

Variable* System::addStateRecords(Counted<VariableName> names, std::vector<FieldRange> ranges,
                                  std::vector<int32_t> initial)
{
    return addVectorRecords<StateVariable>(std::move(names), std::move(ranges), std::move(initial), false);
}

Variable* System::addMetaRecords(Counted<VariableName> names, std::vector<FieldRange> ranges,
                                 std::vector<int32_t> initial)
{
    return addVectorRecords<MetaVariable>(std::move(names), std::move(ranges), std::move(initial), true);
}

Variable* System::addStaticRecords(Counted<VariableName> names, std::vector<FieldRange> ranges,
                                   std::vector<int32_t> initial)
{
    if (sameRanges(ranges)) {
        return addVariable(Counted<Variable>(
            new StaticVariable(std::move(names), ranges.front().min, ranges.front().max, std::move(initial))));
    }
    return addVariable(
        Counted<Variable>(new FieldRecord<StaticVariable>(std::move(names), std::move(ranges), std::move(initial))));
}

Variable* System::addConstants(std::vector<int32_t> values)
{
    return addVariable(Counted<Variable>(new ConstantVariable(std::move(values))));
}

Variable* System::addStateBitArray(const std::string& name, const std::vector<bool>& initial)
{
    return addBitArray(name, initial, false);
}

Variable* System::addMetaBitArray(const std::string& name, const std::vector<bool>& initial)
{
    return addBitArray(name, initial, true);
}

Variable* System::addBitArray(const std::string& name, const std::vector<bool>& initial, bool meta)
{
    // An empty array adds nothing and returns null.
    if (initial.empty()) return nullptr;
    const auto count = static_cast<uint32_t>(initial.size());
    const std::vector<int32_t> values(initial.begin(), initial.end());
    const Counted<VariableName> names = elementNames(name, 0);
    int& words = meta ? metaCount : integerCount;
    // The array's first word is the current count. It then takes whole words packed 32 bits each,
    // so 33 bits take (33 + 31) / 32 = 2 words.
    const int word = words;
    words += static_cast<int>((count + 31) / 32);
    Counted<Variable> array = meta ? Counted<Variable>(new MetaBitVariable(names, values, word))
                                   : Counted<Variable>(new StateBitVariable(names, values, word));
    // count entries are listed, one per bit, although the vector grew by whole words only.
    listInitialised(count, meta);
    return addVariable(std::move(array));
}

Variable* System::addLocationVariable(int process, const Location* location)
{
    return addVariable(Counted<Variable>(new LocationVariable(location->getName(), process, location)));
}

void System::addDistanceVariable()
{
    // Added once; a second call finds #dist and does nothing.
    if (findVariable("#dist") == nullptr) addMetaVariable("#dist", 0, 2147483647, 0);
}

void System::addDepthCounter()
{
    if (findVariable("#depth") != nullptr) return;
    Variable* depth = addMetaVariable("#depth", 0, 2147483647, 0);
    // The increment is appended behind any after-update already present, so it runs after those.
    addAfterUpdate(Counted<Expression>(new IncrementVariable(depth)));
}

namespace {
/// e appended to the update held in slot, as a comma expression after it.
void appendUpdate(Counted<Expression>& slot, Counted<Expression> e)
{
    // The first expression is stored as it is. Later ones wrap the chain so evaluation follows
    // call order: a, then (a, b), then ((a, b), c).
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
    // Only shrinks; an n at or above the size changes nothing.
    if (n >= variables.size()) return;
    variables.resize(n);
    while (!records.empty() && records.back()->getIndex() >= n) records.pop_back();
    // Cached element views at index n and above are removed too, so getVariable cannot return a
    // view of a dropped element.
    elementViews.erase(elementViews.lower_bound(static_cast<uint32_t>(n)), elementViews.end());
}

void System::finalizeProcesses()
{
    // The collector answers from this system's variable table through the captured this, and each
    // process uses it in prepare.
    const ClockCollector collect = [this](const std::set<int>& indices) { return collectClocks(indices); };
    for (const Counted<Process>& process : processes) process->prepare(collect);
    // Lists built earlier are dropped, so getChannelLists rebuilds them from the prepared
    // processes.
    channelLists.reset();
}

const ChannelLists& System::getChannelLists()
{
    if (!channelLists)
        channelLists = std::make_unique<const ChannelLists>(processes, static_cast<uint32_t>(ChannelTable::size()));
    return *channelLists;
}

void System::enablePriorities(int channelCount)
{
    hasPriorities = true;
    // One entry more than the channel count: with 4 channels the table has 5 entries.
    priorities.resize(channelCount + 1);
}

void System::addPriorities(const std::vector<int>& higher, const std::vector<int>& lower)
{
    priorities.relate(higher, lower);
}

void System::addDefaultPriorities(const std::vector<bool>& named) { priorities.takeDefaultRelations(named); }

bool System::computePriorities(std::string& message)
{
    // The relation is closed first and then checked. On a conflict, message names the two
    // channels, false is returned and totalPriorityOrder is left as it was.
    priorities.close();
    int a = 0;
    int b = 0;
    if (priorities.findInconsistency(a, b)) {
        message = (boost::format("Incosistent priorities for channels %1% and %2%") % a % b).str();
        return false;
    }
    // Only set to true here, never cleared by this class.
    if (priorities.isTotal()) totalPriorityOrder = true;
    return true;
}

Variable* System::findVariable(const std::string& name) const
{
    uint32_t index = 0;
    // Records are searched in the order they were added, so the first record that knows the name
    // wins. find gives the slot index, and getVariable turns it into an element view when needed.
    for (const Counted<Variable>& record : records)
        if (record->find(name, index)) return getVariable(index);
    return nullptr;
}

std::set<int> System::collectClocks(const std::set<int>& variableIndices) const
{
    std::set<int> result;
    for (int index : variableIndices) {
        // Indices outside the table are skipped without error.
        if (index < 0 || static_cast<size_t>(index) >= variables.size()) continue;
        Variable* variable = variables[index];
        // Only objects of exactly ClockVariable type count. Each one's value, read with no state,
        // is inserted as its clock number.
        if (typeid(*variable) == typeid(ClockVariable)) result.insert(variable->getValue(nullptr));
    }
    return result;
}

void System::printVariables(std::ostream& out) const
{
    for (size_t index = 0; index < variables.size(); ++index) {
        // Every slot is printed, so an array shows one line per element, each laid out at its own
        // index.
        variables[index]->printLayoutAt(out, static_cast<uint32_t>(index));
        out << '\n';
    }
}

void System::accept(ModelVisitor& visitor)
{
    // Processes are visited first, then the system itself, matching Process::accept, which visits
    // its parts before itself.
    for (const Counted<Process>& process : processes) process->accept(visitor);
    visitor.visitSystem(this);
}

void System::printLocations(std::ostream& out, PublicState* state) const
{
    // Processes are printed in number order; the state must hold a current location for each one.
    for (const Counted<Process>& process : processes)
        out << process->getName() << '.' << state->getLocation(process->getNumber())->getName() << ' ';
}

void System::printValues(std::ostream& out, PublicState* state) const
{
    // Only variables listed by listInitialised are printed, state and meta alike, in the order
    // they were added.
    for (int index : initialised) out << nameOf(index) << '=' << valueOf(index, state) << ' ';
}
