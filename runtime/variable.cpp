// Runtime variables: every named value of a compiled model, addressed by its table index.
#include "runtime/variable.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>

#include "runtime/clock_expression.h"
#include "runtime/exceptions.h"
#include "runtime/location.h"
#include "runtime/public_state.h"

namespace {
// The bit number is reduced modulo 32 so the shift never reaches 32; shifting an unsigned 1 lets
// bit 31 give the sign bit without signed overflow. Example: bit 33 gives mask 2.
int32_t bitMask(int32_t bit) { return static_cast<int32_t>(uint32_t{1} << (bit & 31)); }

// True when no two neighbouring values differ, hence when all are equal; an empty or one-element
// vector counts as all equal.
bool allEqual(const std::vector<int32_t>& values)
{
    return std::adjacent_find(values.begin(), values.end(), std::not_equal_to<>()) == values.end();
}
}  // namespace

// ---- VariableName ----------------------------------------------------------------------------

VariableName::VariableName(std::string text) : text(std::move(text)) {}

VariableName::VariableName(std::string text, uint32_t firstIndex, int32_t first)
    : text(std::move(text)), indexed(true), firstIndex(firstIndex), first(first)
{}

VariableName::VariableName(std::string text, uint32_t firstIndex, int32_t first, std::vector<std::string> fields)
    : text(std::move(text)), indexed(true), firstIndex(firstIndex), first(first), fields(std::move(fields))
{}

// Variables run field by field within an element: with firstIndex 10 and fields {".x", ".y"},
// index 13 is position 3, element 3 / 2 = 1, field 3 % 2 = 1. index must not be below firstIndex,
// as the subtraction is unsigned.
std::pair<int64_t, uint32_t> VariableName::elementOf(uint32_t index) const
{
    const uint32_t position = index - firstIndex;
    if (fields.empty()) return {position, 0};
    const auto width = static_cast<uint32_t>(fields.size());
    return {position / width, position % width};
}

std::string VariableName::of(uint32_t index) const
{
    if (!indexed) return text;
    const auto [element, field] = elementOf(index);
    // Adding in 64 bits keeps first + element exact near INT32_MAX; with text "s", first 5 and the
    // layout above, index 13 reads "s[6]" plus the suffix ".y", which carries its own separator.
    std::string name = text + "[" + std::to_string(int64_t{first} + element) + "]";
    return fields.empty() ? name : name + fields[field];
}

void VariableName::write(std::ostream& out, uint32_t index) const
{
    out << text;
    if (!indexed) return;
    const auto [element, field] = elementOf(index);
    out << '[' << int64_t{first} + element << ']';
    if (!fields.empty()) out << fields[field];
}

bool VariableName::findField(const char* rest, uint32_t& field) const
{
    // The whole rest must equal a suffix; with duplicate suffixes the first match wins.
    for (size_t k = 0; k < fields.size(); ++k) {
        if (fields[k] != rest) continue;
        field = static_cast<uint32_t>(k);
        return true;
    }
    return false;
}

bool VariableName::names(uint32_t index, const std::string& wanted) const
{
    if (!indexed) return wanted == text;
    // Cheap tests first: an element name is longer than text and starts with it; only then is the
    // full name built and compared.
    return wanted.size() > text.size() && wanted.compare(0, text.size(), text) == 0 && wanted == of(index);
}

bool VariableName::find(const std::string& wanted, uint32_t count, uint32_t& index) const
{
    if (!indexed) return false;
    const size_t open = text.size();
    // Anything shorter than text plus three characters, as in "a[7]", or not starting with text
    // followed by '[', is refused at once.
    if (wanted.size() < open + 3 || wanted.compare(0, open, text) != 0 || wanted[open] != '[') return false;
    const char* digits = wanted.c_str() + open + 1;
    char* end = nullptr;
    errno = 0;
    // strtoll skips leading blanks, accepts a sign and leading zeros, and reports out-of-range
    // numbers through errno; with no digits, end stays at digits.
    const long long number = std::strtoll(digits, &end, 10);
    if (errno != 0 || end == digits) return false;
    const long long element = number - first;
    const uint32_t width = fields.empty() ? 1 : static_cast<uint32_t>(fields.size());
    // count counts variables, so count / width is the number of elements: count 6 with two fields
    // gives elements 0 to 2.
    if (element < 0 || element >= count / width) return false;
    uint32_t field = 0;
    // For records the number must be followed at once by ']' and the rest must be a field suffix;
    // for scalars the bracket is left to the final comparison.
    if (!fields.empty() && (*end != ']' || !findField(end + 1, field))) return false;
    // Example: text "s", first 5, firstIndex 10, fields {".x", ".y"}, wanted "s[6].y" gives
    // element 1, field 1, index 10 + 2 + 1 = 13.
    index = firstIndex + static_cast<uint32_t>(element) * width + field;
    return wanted == of(index);  // refuses "a[07]", "a[+7]" and text after the bracket
}

// ---- Variable --------------------------------------------------------------------------------

Variable::Variable(Counted<VariableName> name, bool constant, int32_t initialValue, int32_t min, int32_t max,
                   int32_t slot)
    : initialValue(initialValue), min(min), max(max), slot(slot), constant(constant), name(std::move(name))
{}

// Wraps the string in its own non-indexed VariableName.
Variable::Variable(std::string name, bool constant, int32_t initialValue, int32_t min, int32_t max,
                   int32_t slot)
    : Variable(Counted<VariableName>(new VariableName(std::move(name))), constant, initialValue, min, max, slot)
{}

Variable::Variable(Counted<VariableName> name, bool constant, std::vector<int32_t> initialValues, int32_t min,
                   int32_t max, int32_t slot)
    : Variable(std::move(name), constant, initialValues.at(0), min, max, slot)
{
    // count is the number of elements, which find and the record operations rely on.
    count = static_cast<uint32_t>(initialValues.size());
    // Arrays without an initialiser start with one value: it is kept once, not per element.
    if (!allEqual(initialValues)) initials = std::move(initialValues);
}

void Variable::accept(ExpressionVisitor&) {}

int32_t Variable::evaluate(PublicState* state) { return getValue(state); }

// Kinds that do not override it (ConstantVariable, LocationVariable) cannot be set: any setValue,
// addValue or increment on them raises Bug.
bool Variable::setValueAt(PublicState*, uint32_t, int32_t)
{
    throw Bug("Variable::setValue() should never be called.");
}

bool Variable::addValueAt(PublicState* state, uint32_t at, int32_t delta)
{
    // Summed in 64 bits so overflow is caught: INT32_MAX + 1 is refused here, before the kind's
    // own range check in setValueAt runs.
    int64_t sum = int64_t{valueAt(state, at)} + delta;
    if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max()) return false;
    return setValueAt(state, at, static_cast<int32_t>(sum));
}

std::ostream& Variable::printLayoutAt(std::ostream& out, uint32_t at) const { return out << at << ":unknown"; }

bool Variable::find(const std::string& wanted, uint32_t& at) const
{
    // Arrays search the elements' names; a single variable matches only its whole name and answers
    // its own index.
    if (count > 1) return name->find(wanted, count, at);
    if (!hasName(wanted)) return false;
    at = index;
    return true;
}

void Variable::setIndex(uint32_t position)
{
    // added lets getReadVariables build its set later; before this call the set stays as the base
    // holds it.
    index = position;
    added = true;
}

// The own index is added on the first call after setIndex, and only while the set is still empty;
// for a record only the first variable's index is added, not the other elements'.
const std::set<int>& Variable::getReadVariables() const
{
    // Not held from the start: a set per variable cost more than the rest of the variable.
    if (added && Expression::getReadVariables().empty()) addReadVariables({static_cast<int>(index)});
    return Expression::getReadVariables();
}

Counted<Variable> Variable::elementAt(uint32_t at)
{
    // Each call makes a new view holding a counted reference to this record, which keeps the
    // record alive; two calls give two distinct views.
    return Counted<Variable>(new ElementView(Counted<Variable>(this), name, at));
}

std::ostream& operator<<(std::ostream& out, const Variable& variable) { return variable.printLayout(out); }

// ---- ConstantVariable --------------------------------------------------------------------------

ConstantVariable::ConstantVariable(int32_t value) : Variable("", true, value, value, value, 0) {}

// The range spans the smallest to the largest value, so each element is in range: {3, -1, 7} gives
// [-1, 7].
ConstantVariable::ConstantVariable(std::vector<int32_t> values)
    : Variable(Counted<VariableName>(new VariableName("")), true, values,
               *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()), 0)
{}

// The value is the element's initial value; the state is not read and may be null.
int32_t ConstantVariable::valueAt(PublicState*, uint32_t at) { return initialValueAt(at); }

std::ostream& ConstantVariable::printLayoutAt(std::ostream& out, uint32_t at) const
{
    return out << at << ":const:" << initialValueAt(at);
}

// ---- StaticVariable ----------------------------------------------------------------------------

StaticVariable::StaticVariable(std::string name, int32_t lo, int32_t hi)
    : Variable(std::move(name), false, lo, lo, hi, lo), values(1, lo)
{}

// Every element starts at lo, and the slot holds lo as well.
StaticVariable::StaticVariable(Counted<VariableName> name, int32_t lo, int32_t hi, uint32_t count)
    : Variable(std::move(name), false, std::vector<int32_t>(count, lo), lo, hi, lo), values(count, lo)
{}

// The base is built before values, so initial is copied into the base's initial values before it
// is moved into values.
StaticVariable::StaticVariable(Counted<VariableName> name, int32_t lo, int32_t hi, std::vector<int32_t> initial)
    : Variable(std::move(name), false, initial, lo, hi, initial.at(0)), values(std::move(initial))
{}

// values is indexed by the element's position in the record, not by table index; the state is
// unused.
int32_t StaticVariable::valueAt(PublicState*, uint32_t at) { return values[elementOf(at)]; }

bool StaticVariable::setValueAt(PublicState*, uint32_t at, int32_t value)
{
    // A refused value leaves the stored one unchanged.
    if (!inRange(value)) return false;
    values[elementOf(at)] = value;
    return true;
}

std::ostream& StaticVariable::printLayoutAt(std::ostream& out, uint32_t at) const
{
    return out << at << ":static:" << minAt(at) << ":" << maxAt(at) << ":" << nameAt(at);
}

// ---- StateVariable and MetaVariable ------------------------------------------------------------

StateVariable::StateVariable(std::string name, int32_t min, int32_t max, int32_t initial, int32_t position)
    : Variable(std::move(name), false, initial, min, max, position)
{}

StateVariable::StateVariable(Counted<VariableName> name, int32_t min, int32_t max, std::vector<int32_t> initial,
                             int32_t position)
    : Variable(std::move(name), false, std::move(initial), min, max, position)
{}

int32_t StateVariable::valueAt(PublicState* state, uint32_t at)
{
    // The position is formed before the call, so that only it has to outlive the call.
    const uint32_t position = positionOf(at);
    // Element k of the record lives at slot + k of the integer vector.
    return state->getIntegers()[position];
}

bool StateVariable::setValueAt(PublicState* state, uint32_t at, int32_t value)
{
    // The range check comes before any write, so a refused value leaves the state untouched.
    if (!inRange(value)) return false;
    const uint32_t position = positionOf(at);
    state->getIntegers()[position] = value;
    return true;
}

std::ostream& StateVariable::printLayoutAt(std::ostream& out, uint32_t at) const
{
    return out << at << ":var:" << minAt(at) << ":" << maxAt(at) << ":" << initialValueAt(at) << ":"
               << positionOf(at) << ":" << nameAt(at);
}

MetaVariable::MetaVariable(std::string name, int32_t min, int32_t max, int32_t initial, int32_t position)
    : Variable(std::move(name), false, initial, min, max, position)
{}

MetaVariable::MetaVariable(Counted<VariableName> name, int32_t min, int32_t max, std::vector<int32_t> initial,
                           int32_t position)
    : Variable(std::move(name), false, std::move(initial), min, max, position)
{}

int32_t MetaVariable::valueAt(PublicState* state, uint32_t at)
{
    // The position is formed before the call, so that only it has to outlive the call.
    const uint32_t position = positionOf(at);
    return state->getMetaVariables()[position];
}

bool MetaVariable::setValueAt(PublicState* state, uint32_t at, int32_t value)
{
    if (!inRange(value)) return false;
    const uint32_t position = positionOf(at);
    state->getMetaVariables()[position] = value;
    return true;
}

std::ostream& MetaVariable::printLayoutAt(std::ostream& out, uint32_t at) const
{
    return out << at << ":meta:" << minAt(at) << ":" << maxAt(at) << ":" << initialValueAt(at) << ":"
               << positionOf(at) << ":" << nameAt(at);
}

// ---- Bit variables -----------------------------------------------------------------------------

BitVariable::BitVariable(std::string name, int32_t bit, int32_t initial, int32_t word)
    : Variable(std::move(name), false, initial, 0, 1, bitMask(bit)), word(word), bit(static_cast<uint32_t>(bit) & 31)
{}

// Array bits start at bit 0 of word; the slot holds bit 0's mask, which is 1.
BitVariable::BitVariable(Counted<VariableName> name, std::vector<int32_t> initial, int32_t word)
    : Variable(std::move(name), false, std::move(initial), 0, 1, bitMask(0)), word(word), bit(0)
{}

void BitVariable::writeBit(int32_t* words, uint32_t at, int32_t value) const
{
    // The element's bit number may run past 32 into later words: first bit 30 and element 3 give b
    // 33, so bit 1 of word + 1.
    const uint32_t b = bitOf(at);
    int32_t& target = words[word + (b >> 5)];
    const int32_t mask = bitMask(static_cast<int32_t>(b));
    // Any non-zero value, negative included, sets the bit, so stored values are always 0 or 1.
    if (value != 0)
        target |= mask;
    else
        target &= ~mask;
}

std::ostream& BitVariable::printBitLayout(std::ostream& out, uint32_t at, const char* kind) const
{
    // The word printed is the one that holds this element's bit, not the first element's.
    return out << at << ":" << kind << ":0:1:" << initialValueAt(at) << ":"
               << static_cast<uint32_t>(word) + (bitOf(at) >> 5) << ":" << nameAt(at);
}

StateBitVariable::StateBitVariable(std::string name, int32_t bit, int32_t initial, int32_t word)
    : BitVariable(std::move(name), bit, initial, word)
{}

StateBitVariable::StateBitVariable(Counted<VariableName> name, std::vector<int32_t> initial, int32_t word)
    : BitVariable(std::move(name), std::move(initial), word)
{}

int32_t StateBitVariable::valueAt(PublicState* state, uint32_t at) { return readBit(state->getIntegers(), at); }

// No range check: values are folded to 0 or 1, so a bit write never fails.
bool StateBitVariable::setValueAt(PublicState* state, uint32_t at, int32_t value)
{
    writeBit(state->getIntegers(), at, value);
    return true;
}

std::ostream& StateBitVariable::printLayoutAt(std::ostream& out, uint32_t at) const
{
    return printBitLayout(out, at, "var");
}

MetaBitVariable::MetaBitVariable(std::string name, int32_t bit, int32_t initial, int32_t word)
    : BitVariable(std::move(name), bit, initial, word)
{}

MetaBitVariable::MetaBitVariable(Counted<VariableName> name, std::vector<int32_t> initial, int32_t word)
    : BitVariable(std::move(name), std::move(initial), word)
{}

int32_t MetaBitVariable::valueAt(PublicState* state, uint32_t at)
{
    return readBit(state->getMetaVariables(), at);
}

bool MetaBitVariable::setValueAt(PublicState* state, uint32_t at, int32_t value)
{
    writeBit(state->getMetaVariables(), at, value);
    return true;
}

std::ostream& MetaBitVariable::printLayoutAt(std::ostream& out, uint32_t at) const
{
    return printBitLayout(out, at, "meta");
}

// ---- LocationVariable --------------------------------------------------------------------------

LocationVariable::LocationVariable(std::string name, int32_t process, const Location* location)
    : Variable(std::move(name), false, 0, 0, 1, process), location(location)
{}

int32_t LocationVariable::valueAt(PublicState* state, uint32_t)
{
    // Compares the current location of process slot with location by address; at is unused.
    return state->getLocation(slot) == location ? 1 : 0;
}

std::ostream& LocationVariable::printLayoutAt(std::ostream& out, uint32_t at) const
{
    out << at << ":location:";
    // Urgent is tested first, so a location that is both prints only /urgent.
    if (location->isUrgent())
        out << "/urgent";
    else if (location->isCommitted())
        out << "/committed";
    return out << ":" << nameAt(at);
}

// ---- ClockVariable -----------------------------------------------------------------------------

ClockVariable::ClockVariable(std::string name, int32_t clock)
    : Variable(std::move(name), true, 0, 0, 1073741823, clock)
{}

// Yields the clock number, not the clock's value; the state is not read.
int32_t ClockVariable::valueAt(PublicState*, uint32_t) { return slot; }

bool ClockVariable::setValueAt(PublicState* state, uint32_t, int32_t value)
{
    // A reset to a value the zone library cannot hold with room for its sums is refused like
    // a negative one: x := 1073741823 would write the raw bound 2^31 - 1 into the zone.
    if (value < 0 || !isClockConstant(value)) return false;
    state->resetClock(slot, value);
    return true;
}

std::ostream& ClockVariable::printLayoutAt(std::ostream& out, uint32_t at) const
{
    return out << at << ":clock:" << slot << ":" << nameAt(at);
}

// ---- ElementView -------------------------------------------------------------------------------

ElementView::ElementView(Counted<Variable> record, Counted<VariableName> name, uint32_t at)
    : Variable(std::move(name), record->isConstant(), record->initialValueAt(at), record->minAt(at),
               record->maxAt(at), record->getSlot()),
      record(std::move(record))
{
    // The view's index is the element's table index, so its first-variable operations (getValue,
    // setValue, printLayout) pass at on to the record; its slot, though, is the record's.
    setIndex(at);
}

// Forwarding keeps the record's own checks, such as a FieldRecord field range, for writes made
// through the view.
int32_t ElementView::valueAt(PublicState* state, uint32_t at) { return record->valueAt(state, at); }

bool ElementView::setValueAt(PublicState* state, uint32_t at, int32_t value)
{
    return record->setValueAt(state, at, value);
}

std::ostream& ElementView::printLayoutAt(std::ostream& out, uint32_t at) const
{
    return record->printLayoutAt(out, at);
}

// ---- IncrementVariable -------------------------------------------------------------------------

IncrementVariable::IncrementVariable(Variable* variable) : variable(variable) {}

void IncrementVariable::accept(ExpressionVisitor&) {}

int32_t IncrementVariable::evaluate(PublicState* state)
{
    // A refused increment (sum outside 32 bits or outside the range) leaves the variable unchanged
    // and still yields 0.
    variable->addValue(state, 1);
    return 0;
}
