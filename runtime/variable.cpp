// Runtime variables: every named value of a compiled model, addressed by its table index.
#include "runtime/variable.h"

#include <limits>
#include <utility>

#include "runtime/clock_expression.h"
#include "runtime/exceptions.h"
#include "runtime/location.h"
#include "runtime/public_state.h"

namespace {
int32_t bitMask(int32_t bit) { return static_cast<int32_t>(uint32_t{1} << (bit & 31)); }

void setBit(int32_t* words, int32_t word, int32_t mask, int32_t value)
{
    if (value != 0)
        words[word] |= mask;
    else
        words[word] &= ~mask;
}
}  // namespace

// ---- VariableName ----------------------------------------------------------------------------

VariableName::VariableName(std::string text) : text(std::move(text)) {}

VariableName::VariableName(std::string text, uint32_t firstIndex, int32_t first)
    : text(std::move(text)), indexed(true), firstIndex(firstIndex), first(first)
{}

std::string VariableName::of(uint32_t index) const
{
    if (!indexed) return text;
    return text + "[" + std::to_string(int64_t{first} + (index - firstIndex)) + "]";
}

bool VariableName::names(uint32_t index, const std::string& wanted) const
{
    if (!indexed) return wanted == text;
    return wanted.size() > text.size() && wanted.compare(0, text.size(), text) == 0 && wanted == of(index);
}

// ---- Variable --------------------------------------------------------------------------------

Variable::Variable(Counted<VariableName> name, bool constant, int32_t initialValue, int32_t min, int32_t max,
                   int32_t slot)
    : initialValue(initialValue), min(min), max(max), slot(slot), constant(constant), name(std::move(name))
{}

Variable::Variable(std::string name, bool constant, int32_t initialValue, int32_t min, int32_t max,
                   int32_t slot)
    : Variable(Counted<VariableName>(new VariableName(std::move(name))), constant, initialValue, min, max, slot)
{}

void Variable::accept(ExpressionVisitor&) {}

int32_t Variable::evaluate(PublicState* state) { return getValue(state); }

bool Variable::setValue(PublicState*, int32_t) { throw Bug("Variable::setValue() should never be called."); }

bool Variable::addValue(PublicState* state, int32_t delta)
{
    int64_t sum = int64_t{getValue(state)} + delta;
    if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max()) return false;
    return setValue(state, static_cast<int32_t>(sum));
}

std::string Variable::getName() const { return name->of(index); }

std::ostream& Variable::printLayout(std::ostream& out) const { return out << index << ":unknown"; }

void Variable::setIndex(uint32_t position)
{
    index = position;
    added = true;
}

const std::set<int>& Variable::getReadVariables() const
{
    // Not held from the start: a set per variable cost more than the rest of the variable.
    if (added && Expression::getReadVariables().empty()) addReadVariables({static_cast<int>(index)});
    return Expression::getReadVariables();
}

std::ostream& operator<<(std::ostream& out, const Variable& variable) { return variable.printLayout(out); }

// ---- ConstantVariable --------------------------------------------------------------------------

ConstantVariable::ConstantVariable(int32_t value) : Variable("", true, value, value, value, 0) {}

int32_t ConstantVariable::getValue(PublicState*) { return initialValue; }

std::ostream& ConstantVariable::printLayout(std::ostream& out) const
{
    return out << index << ":const:" << initialValue;
}

// ---- StaticVariable ----------------------------------------------------------------------------

StaticVariable::StaticVariable(std::string name, int32_t lo, int32_t hi)
    : Variable(std::move(name), false, lo, lo, hi, lo)
{}

int32_t StaticVariable::getValue(PublicState*) { return slot; }

bool StaticVariable::setValue(PublicState*, int32_t value)
{
    if (!inRange(value)) return false;
    slot = value;
    return true;
}

std::ostream& StaticVariable::printLayout(std::ostream& out) const
{
    return out << index << ":static:" << min << ":" << max << ":" << getName();
}

// ---- StateVariable and MetaVariable ------------------------------------------------------------

StateVariable::StateVariable(std::string name, int32_t min, int32_t max, int32_t initial, int32_t position)
    : Variable(std::move(name), false, initial, min, max, position)
{}

StateVariable::StateVariable(Counted<VariableName> name, int32_t min, int32_t max, int32_t initial, int32_t position)
    : Variable(std::move(name), false, initial, min, max, position)
{}

int32_t StateVariable::getValue(PublicState* state) { return state->getIntegers()[slot]; }

bool StateVariable::setValue(PublicState* state, int32_t value)
{
    if (!inRange(value)) return false;
    state->getIntegers()[slot] = value;
    return true;
}

std::ostream& StateVariable::printLayout(std::ostream& out) const
{
    return out << index << ":var:" << min << ":" << max << ":" << initialValue << ":"
               << static_cast<uint32_t>(slot) << ":" << getName();
}

MetaVariable::MetaVariable(std::string name, int32_t min, int32_t max, int32_t initial, int32_t position)
    : Variable(std::move(name), false, initial, min, max, position)
{}

MetaVariable::MetaVariable(Counted<VariableName> name, int32_t min, int32_t max, int32_t initial, int32_t position)
    : Variable(std::move(name), false, initial, min, max, position)
{}

int32_t MetaVariable::getValue(PublicState* state) { return state->getMetaVariables()[slot]; }

bool MetaVariable::setValue(PublicState* state, int32_t value)
{
    if (!inRange(value)) return false;
    state->getMetaVariables()[slot] = value;
    return true;
}

std::ostream& MetaVariable::printLayout(std::ostream& out) const
{
    return out << index << ":meta:" << min << ":" << max << ":" << initialValue << ":"
               << static_cast<uint32_t>(slot) << ":" << getName();
}

// ---- Bit variables -----------------------------------------------------------------------------

StateBitVariable::StateBitVariable(std::string name, int32_t bit, int32_t initial, int32_t word)
    : Variable(std::move(name), false, initial, 0, 1, bitMask(bit)), word(word)
{}

StateBitVariable::StateBitVariable(Counted<VariableName> name, int32_t bit, int32_t initial, int32_t word)
    : Variable(std::move(name), false, initial, 0, 1, bitMask(bit)), word(word)
{}

int32_t StateBitVariable::getValue(PublicState* state)
{
    return (state->getIntegers()[word] & slot) != 0 ? 1 : 0;
}

bool StateBitVariable::setValue(PublicState* state, int32_t value)
{
    setBit(state->getIntegers(), word, slot, value);
    return true;
}

std::ostream& StateBitVariable::printLayout(std::ostream& out) const
{
    return out << index << ":var:0:1:" << initialValue << ":" << static_cast<uint32_t>(word) << ":" << getName();
}

MetaBitVariable::MetaBitVariable(std::string name, int32_t bit, int32_t initial, int32_t word)
    : Variable(std::move(name), false, initial, 0, 1, bitMask(bit)), word(word)
{}

MetaBitVariable::MetaBitVariable(Counted<VariableName> name, int32_t bit, int32_t initial, int32_t word)
    : Variable(std::move(name), false, initial, 0, 1, bitMask(bit)), word(word)
{}

int32_t MetaBitVariable::getValue(PublicState* state)
{
    return (state->getMetaVariables()[word] & slot) != 0 ? 1 : 0;
}

bool MetaBitVariable::setValue(PublicState* state, int32_t value)
{
    setBit(state->getMetaVariables(), word, slot, value);
    return true;
}

std::ostream& MetaBitVariable::printLayout(std::ostream& out) const
{
    return out << index << ":meta:0:1:" << initialValue << ":" << static_cast<uint32_t>(word) << ":" << getName();
}

// ---- LocationVariable --------------------------------------------------------------------------

LocationVariable::LocationVariable(std::string name, int32_t process, const Location* location)
    : Variable(std::move(name), false, 0, 0, 1, process), location(location)
{}

int32_t LocationVariable::getValue(PublicState* state)
{
    return state->getLocation(slot) == location ? 1 : 0;
}

std::ostream& LocationVariable::printLayout(std::ostream& out) const
{
    out << index << ":location:";
    if (location->isUrgent())
        out << "/urgent";
    else if (location->isCommitted())
        out << "/committed";
    return out << ":" << getName();
}

// ---- ClockVariable -----------------------------------------------------------------------------

ClockVariable::ClockVariable(std::string name, int32_t clock)
    : Variable(std::move(name), true, 0, 0, 1073741823, clock)
{}

int32_t ClockVariable::getValue(PublicState*) { return slot; }

bool ClockVariable::setValue(PublicState* state, int32_t value)
{
    // A reset to a value the zone library cannot hold with room for its sums is refused like
    // a negative one: x := 1073741823 would write the raw bound 2^31 - 1 into the zone.
    if (value < 0 || !isClockConstant(value)) return false;
    state->resetClock(slot, value);
    return true;
}

std::ostream& ClockVariable::printLayout(std::ostream& out) const
{
    return out << index << ":clock:" << slot << ":" << getName();
}

// ---- IncrementVariable -------------------------------------------------------------------------

IncrementVariable::IncrementVariable(Variable* variable) : variable(variable) {}

void IncrementVariable::accept(ExpressionVisitor&) {}

int32_t IncrementVariable::evaluate(PublicState* state)
{
    variable->addValue(state, 1);
    return 0;
}
