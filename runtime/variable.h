// Runtime variables: every named value of a compiled model, addressed by its table index.
#ifndef QUORVA_RUNTIME_VARIABLE_H
#define QUORVA_RUNTIME_VARIABLE_H

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/expression.h"
#include "runtime/field_range.h"

class Location;

/// The name of one variable, or the names of the elements of one array of scalars or records:
/// these share one record and form their names when asked ("a[7]", "s[7].x"), so that an
/// element holds no string.
class VariableName : public base::Object
{
public:
    /// The name text of one variable.
    explicit VariableName(std::string text);
    /// The names text[first], text[first + 1], ... of the variables of table index firstIndex on.
    VariableName(std::string text, uint32_t firstIndex, int32_t first);
    /// The names of an array of records from table index firstIndex on, one variable per field
    /// and element: text[first] + fields[0], text[first] + fields[1], ..., text[first + 1] +
    /// fields[0], ... (fields not empty).
    VariableName(std::string text, uint32_t firstIndex, int32_t first, std::vector<std::string> fields);

    /// The name of the variable of table index index.
    std::string of(uint32_t index) const;
    /// Writes it to out without making a string.
    void write(std::ostream& out, uint32_t index) const;
    /// Whether the variable of table index index is called wanted (no string is made).
    bool names(uint32_t index, const std::string& wanted) const;
    /// The table index of the element called wanted among count elements; false when none is.
    bool find(const std::string& wanted, uint32_t count, uint32_t& index) const;
    /// Whether the names are internal ones (they begin with "#").
    bool isInternal() const { return !text.empty() && text[0] == '#'; }
    /// The name text, and for the names of elements whether they are and the first's index.
    const std::string& getText() const { return text; }
    bool isIndexed() const { return indexed; }
    int32_t getFirst() const { return first; }

private:
    /// The element and the field (0 without fields) of table index index.
    std::pair<int64_t, uint32_t> elementOf(uint32_t index) const;
    /// The field whose suffix is rest (taken whole); false when none is.
    bool findField(const char* rest, uint32_t& field) const;

    std::string text;
    bool indexed = false;
    uint32_t firstIndex = 0;
    int32_t first = 0;
    /// The suffix of each field of an array of records; empty for an array of scalars.
    std::vector<std::string> fields;
};

/// A named value of the compiled model, or one record for the consecutive elements of an array
/// of scalars. Its kind decides where the value lives (the variable itself, a state's integer
/// or meta vector, one bit of a word, the current location, the zone); evaluating it yields
/// getValue on the state.
///
/// A record holds size() variables of table indices index to index + size() - 1; the operations
/// "At" name the element by its table index, so that an array costs its record once and no
/// object per element. The operations without "At" act on the record's first (or only) variable.
class Variable : public TrivialExpression
{
public:
    /// Does nothing: a variable has no children and no visitor operation.
    void accept(ExpressionVisitor& visitor) override;
    /// getValue(state).
    int32_t evaluate(PublicState* state) override;

    // ---- The variable of table index at, one of this record's.

    /// Its value on state.
    virtual int32_t valueAt(PublicState* state, uint32_t at) = 0;
    /// Stores value on state; false, and nothing stored, when the kind refuses it. The base
    /// raises Bug "Variable::setValue() should never be called.".
    virtual bool setValueAt(PublicState* state, uint32_t at, int32_t value);
    /// setValueAt(state, at, valueAt(state, at) + delta); a sum outside 32 bits is refused (false).
    bool addValueAt(PublicState* state, uint32_t at, int32_t delta);
    /// Writes its layout line, without a line end.
    virtual std::ostream& printLayoutAt(std::ostream& out, uint32_t at) const;
    /// Its name.
    std::string nameAt(uint32_t at) const { return name->of(at); }
    /// Writes its name to out without making a string.
    void writeNameAt(std::ostream& out, uint32_t at) const { name->write(out, at); }
    /// Its initial value.
    int32_t initialValueAt(uint32_t at) const { return initials.empty() ? initialValue : initials[at - index]; }
    /// The table index of the variable called wanted among this record's; false when none is.
    bool find(const std::string& wanted, uint32_t& at) const;

    // ---- The record's first variable.

    int32_t getValue(PublicState* state) { return valueAt(state, index); }
    bool setValue(PublicState* state, int32_t value) { return setValueAt(state, index, value); }
    bool addValue(PublicState* state, int32_t delta) { return addValueAt(state, index, delta); }
    /// A copy of the name.
    std::string getName() const { return nameAt(index); }
    /// Whether the variable is called wanted.
    bool hasName(const std::string& wanted) const { return name->names(index, wanted); }
    /// Its own index once the system has added it: made when first asked for.
    const std::set<int>& getReadVariables() const override;
    /// Writes the variable's layout line, without a line end.
    std::ostream& printLayout(std::ostream& out) const { return printLayoutAt(out, index); }
    /// The initial value.
    int32_t getInitialValue() const { return initialValueAt(index); }

    // ---- The record.

    /// Position of its first variable in the system's variable table.
    uint32_t getIndex() const { return index; }
    /// The number of variables it holds: 1, or the elements of an array.
    uint32_t size() const { return count; }
    /// Sets the table position and adds it to the variables the expression reads; called once,
    /// when the system adds the variable.
    void setIndex(uint32_t position);
    /// True for constants and clocks.
    bool isConstant() const { return constant; }
    /// The admissible range [min, max] of every element: for the fields of an array of records
    /// the smallest range that holds each field's (minAt and maxAt give the field's own).
    int32_t getMin() const { return min; }
    int32_t getMax() const { return max; }
    /// The admissible range of the element at table index at.
    virtual int32_t minAt(uint32_t) const { return min; }
    virtual int32_t maxAt(uint32_t) const { return max; }
    /// Meaning by kind: vector index, clock number, bit mask, process number or current value
    /// (of the first element).
    int32_t getSlot() const { return slot; }
    /// Whether its names are internal ones (they begin with "#"), which clients do not see.
    bool isInternal() const { return name->isInternal(); }
    /// A single variable for the element at table index at, which acts on this record's value
    /// and prints the element's layout line; the caller keeps it, so that it stays the same.
    Counted<Variable> elementAt(uint32_t at);

protected:
    /// A variable of a kind; the index is set when the system adds it.
    Variable(Counted<VariableName> name, bool constant, int32_t initialValue, int32_t min, int32_t max,
             int32_t slot);
    Variable(std::string name, bool constant, int32_t initialValue, int32_t min, int32_t max, int32_t slot);
    /// A record of the elements of an array, one initial value each (at least one).
    Variable(Counted<VariableName> name, bool constant, std::vector<int32_t> initialValues, int32_t min,
             int32_t max, int32_t slot);
    bool inRange(int32_t value) const { return min <= value && value <= max; }
    /// The element's position in the record.
    uint32_t elementOf(uint32_t at) const { return at - index; }
    /// Position of the element at table index at in its state vector.
    uint32_t positionOf(uint32_t at) const { return static_cast<uint32_t>(slot) + elementOf(at); }

    uint32_t index = 0;
    int32_t initialValue;
    int32_t min;
    int32_t max;
    int32_t slot;
    bool constant;
    /// Whether the system has added it (and given it its index).
    bool added = false;
    uint32_t count = 1;
    /// One initial value per element; empty when every element starts at initialValue.
    std::vector<int32_t> initials;
    Counted<VariableName> name;
};

/// Writes the variable's layout line.
std::ostream& operator<<(std::ostream& out, const Variable& variable);

/// A fixed value with the empty name; cannot be set.
class ConstantVariable : public Variable
{
public:
    /// A constant of value value.
    explicit ConstantVariable(int32_t value);
    /// The constant elements of an array (at least one value).
    explicit ConstantVariable(std::vector<int32_t> values);
    int32_t valueAt(PublicState* state, uint32_t at) override;
    /// index:const:value
    std::ostream& printLayoutAt(std::ostream& out, uint32_t at) const override;
};

/// A value held by the variable itself and shared by every state (the state may be null).
class StaticVariable : public Variable
{
public:
    /// Range [lo, hi], initial and current value lo.
    StaticVariable(std::string name, int32_t lo, int32_t hi);
    /// The same for the count elements of an array.
    StaticVariable(Counted<VariableName> name, int32_t lo, int32_t hi, uint32_t count);
    /// The elements of an array of range [lo, hi], each starting at its value of initial.
    StaticVariable(Counted<VariableName> name, int32_t lo, int32_t hi, std::vector<int32_t> initial);
    int32_t valueAt(PublicState* state, uint32_t at) override;
    /// Refuses values outside the range; else stores it in the variable.
    bool setValueAt(PublicState* state, uint32_t at, int32_t value) override;
    /// index:static:min:max:name
    std::ostream& printLayoutAt(std::ostream& out, uint32_t at) const override;

private:
    std::vector<int32_t> values;
};

/// Entry `position` of a state's integer vector (element k of an array: position + k).
class StateVariable : public Variable
{
public:
    /// Range [min, max], initial value initial, stored at position of the integer vector.
    StateVariable(std::string name, int32_t min, int32_t max, int32_t initial, int32_t position);
    /// The elements of an array, one initial value each, from position on.
    StateVariable(Counted<VariableName> name, int32_t min, int32_t max, std::vector<int32_t> initial,
                  int32_t position);
    int32_t valueAt(PublicState* state, uint32_t at) override;
    /// Refuses values outside [min, max].
    bool setValueAt(PublicState* state, uint32_t at, int32_t value) override;
    /// index:var:min:max:init:slot:name
    std::ostream& printLayoutAt(std::ostream& out, uint32_t at) const override;
};

/// Entry `position` of a state's meta vector (element k of an array: position + k).
class MetaVariable : public Variable
{
public:
    /// Range [min, max], initial value initial, stored at position of the meta vector.
    MetaVariable(std::string name, int32_t min, int32_t max, int32_t initial, int32_t position);
    /// The elements of an array, one initial value each, from position on.
    MetaVariable(Counted<VariableName> name, int32_t min, int32_t max, std::vector<int32_t> initial,
                 int32_t position);
    int32_t valueAt(PublicState* state, uint32_t at) override;
    /// Refuses values outside [min, max].
    bool setValueAt(PublicState* state, uint32_t at, int32_t value) override;
    /// index:meta:min:max:init:slot:name
    std::ostream& printLayoutAt(std::ostream& out, uint32_t at) const override;
};

/// Bits of a state's vector, the first at bit `bit & 31` of word `word`, the next ones after
/// it (element k of an array: bit k of its own words); any non-zero value sets a bit.
class BitVariable : public Variable
{
public:
    /// The word index in the vector (of the first element).
    int32_t getWord() const { return word; }

protected:
    /// A single bit variable.
    BitVariable(std::string name, int32_t bit, int32_t initial, int32_t word);
    /// The elements of an array from bit 0 of word on, one initial value (0 or 1) each.
    BitVariable(Counted<VariableName> name, std::vector<int32_t> initial, int32_t word);
    /// 1 when the element's bit is set in words, else 0.
    int32_t readBit(const int32_t* words, uint32_t at) const
    {
        const uint32_t b = bitOf(at);
        return (words[word + (b >> 5)] >> (b & 31)) & 1;
    }
    /// Sets the element's bit in words for non-zero values, clears it for 0.
    void writeBit(int32_t* words, uint32_t at, int32_t value) const;
    /// index:kind:0:1:init:word:name
    std::ostream& printBitLayout(std::ostream& out, uint32_t at, const char* kind) const;

private:
    /// The element's bit, counted from bit 0 of word.
    uint32_t bitOf(uint32_t at) const { return bit + elementOf(at); }

    int32_t word;
    uint32_t bit;
};

/// Bits of a state's integer vector.
class StateBitVariable : public BitVariable
{
public:
    /// Bit bit & 31 of integer word word; initial value initial (0 or 1).
    StateBitVariable(std::string name, int32_t bit, int32_t initial, int32_t word);
    /// The elements of an array from bit 0 of integer word word on.
    StateBitVariable(Counted<VariableName> name, std::vector<int32_t> initial, int32_t word);
    int32_t valueAt(PublicState* state, uint32_t at) override;
    /// Sets the bit for non-zero values, clears it for 0; always true.
    bool setValueAt(PublicState* state, uint32_t at, int32_t value) override;
    /// index:var:0:1:init:word:name
    std::ostream& printLayoutAt(std::ostream& out, uint32_t at) const override;
};

/// Bits of a state's meta vector.
class MetaBitVariable : public BitVariable
{
public:
    /// Bit bit & 31 of meta word word; initial value initial (0 or 1).
    MetaBitVariable(std::string name, int32_t bit, int32_t initial, int32_t word);
    /// The elements of an array from bit 0 of meta word word on.
    MetaBitVariable(Counted<VariableName> name, std::vector<int32_t> initial, int32_t word);
    int32_t valueAt(PublicState* state, uint32_t at) override;
    /// Sets the bit for non-zero values, clears it for 0; always true.
    bool setValueAt(PublicState* state, uint32_t at, int32_t value) override;
    /// index:meta:0:1:init:word:name
    std::ostream& printLayoutAt(std::ostream& out, uint32_t at) const override;
};

/// 1 when process is in location, else 0; cannot be set.
class LocationVariable : public Variable
{
public:
    /// location must outlive the variable (the system's location table holds it).
    LocationVariable(std::string name, int32_t process, const Location* location);
    int32_t valueAt(PublicState* state, uint32_t at) override;
    /// index:location:/urgent (or /committed, or nothing):name
    std::ostream& printLayoutAt(std::ostream& out, uint32_t at) const override;
    /// The location it tests.
    const Location* getLocation() const { return location; }

private:
    const Location* location;
};

/// Names a clock; its value is the clock number, and setting it resets the clock.
class ClockVariable : public Variable
{
public:
    /// Names clock number clock.
    ClockVariable(std::string name, int32_t clock);
    /// The clock number (not a clock value).
    int32_t valueAt(PublicState* state, uint32_t at) override;
    /// Resets the clock to value; refuses a negative value and one above maxClockConstant.
    bool setValueAt(PublicState* state, uint32_t at, int32_t value) override;
    /// index:clock:number:name
    std::ostream& printLayoutAt(std::ostream& out, uint32_t at) const override;
    /// The clock number.
    int32_t getClock() const { return slot; }
};

/// A record of the consecutive variables of an array of records whose fields differ in range:
/// Record's storage, with the range of each element's field checked and printed. Its own range
/// (getMin, getMax) is the smallest that holds every field's.
template <typename Record>
class FieldRecord : public Record
{
public:
    /// The fields' ranges in field order (at least one), then Record's arguments after the name
    /// and the range.
    template <typename... Rest>
    FieldRecord(Counted<VariableName> name, std::vector<FieldRange> ranges, Rest&&... rest)
        : Record(std::move(name), lowestOf(ranges), highestOf(ranges), std::forward<Rest>(rest)...),
          ranges(std::move(ranges))
    {}
    bool setValueAt(PublicState* state, uint32_t at, int32_t value) override
    {
        const FieldRange& range = fieldAt(at);
        if (value < range.min || value > range.max) return false;
        return Record::setValueAt(state, at, value);
    }
    int32_t minAt(uint32_t at) const override { return fieldAt(at).min; }
    int32_t maxAt(uint32_t at) const override { return fieldAt(at).max; }

private:
    const FieldRange& fieldAt(uint32_t at) const { return ranges[(at - this->index) % ranges.size()]; }
    static int32_t lowestOf(const std::vector<FieldRange>& ranges);
    static int32_t highestOf(const std::vector<FieldRange>& ranges);

    std::vector<FieldRange> ranges;
};

template <typename Record>
int32_t FieldRecord<Record>::lowestOf(const std::vector<FieldRange>& ranges)
{
    int32_t lowest = ranges.at(0).min;
    for (const FieldRange& range : ranges) lowest = range.min < lowest ? range.min : lowest;
    return lowest;
}

template <typename Record>
int32_t FieldRecord<Record>::highestOf(const std::vector<FieldRange>& ranges)
{
    int32_t highest = ranges.at(0).max;
    for (const FieldRange& range : ranges) highest = range.max > highest ? range.max : highest;
    return highest;
}

/// One element of an array record as a variable of its own (Variable::elementAt): every
/// operation acts on the record's element, so the view and the record always agree.
class ElementView : public Variable
{
public:
    int32_t valueAt(PublicState* state, uint32_t at) override;
    bool setValueAt(PublicState* state, uint32_t at, int32_t value) override;
    std::ostream& printLayoutAt(std::ostream& out, uint32_t at) const override;

private:
    friend class Variable;
    ElementView(Counted<Variable> record, Counted<VariableName> name, uint32_t at);

    Counted<Variable> record;
};

/// Adds 1 to a variable when evaluated (the transition counter); yields 0.
class IncrementVariable : public TrivialExpression
{
public:
    /// variable is not counted here: the system's table keeps it alive.
    explicit IncrementVariable(Variable* variable);
    /// Does nothing.
    void accept(ExpressionVisitor& visitor) override;
    /// variable.addValue(state, 1), result ignored; 0.
    int32_t evaluate(PublicState* state) override;

private:
    Variable* variable;
};

#endif
