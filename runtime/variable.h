// Runtime variables: every named value of a compiled model, addressed by its table index.
#ifndef QUORVA_RUNTIME_VARIABLE_H
#define QUORVA_RUNTIME_VARIABLE_H

#include <cstdint>
#include <ostream>
#include <set>
#include <string>

#include "runtime/expression.h"

class Location;

/// The name of one variable, or the names of the elements of one array of scalars: these share
/// one record and form their names when asked ("a[7]"), so that an element holds no string.
class VariableName : public base::Object
{
public:
    /// The name text of one variable.
    explicit VariableName(std::string text);
    /// The names text[first], text[first + 1], ... of the variables of table index firstIndex on.
    VariableName(std::string text, uint32_t firstIndex, int32_t first);

    /// The name of the variable of table index index.
    std::string of(uint32_t index) const;
    /// Whether the variable of table index index is called wanted (no string is made).
    bool names(uint32_t index, const std::string& wanted) const;

private:
    std::string text;
    bool indexed = false;
    uint32_t firstIndex = 0;
    int32_t first = 0;
};

/// A named value of the compiled model. Its kind decides where the value lives (the variable
/// itself, a state's integer or meta vector, one bit of a word, the current location, the
/// zone); evaluating it yields getValue on the state.
class Variable : public TrivialExpression
{
public:
    /// Does nothing: a variable has no children and no visitor operation.
    void accept(ExpressionVisitor& visitor) override;
    /// getValue(state).
    int32_t evaluate(PublicState* state) override;

    /// The value on state.
    virtual int32_t getValue(PublicState* state) = 0;
    /// Stores value on state; false, and nothing stored, when the kind refuses it. The base
    /// raises Bug "Variable::setValue() should never be called.".
    virtual bool setValue(PublicState* state, int32_t value);
    /// setValue(state, getValue(state) + delta); a sum outside 32 bits is refused (false).
    virtual bool addValue(PublicState* state, int32_t delta);
    /// A copy of the name.
    virtual std::string getName() const;
    /// Whether the variable is called name.
    bool hasName(const std::string& wanted) const { return name->names(index, wanted); }
    /// Its own index once the system has added it: made when first asked for.
    const std::set<int>& getReadVariables() const override;
    /// Writes the variable's layout line, without a line end.
    virtual std::ostream& printLayout(std::ostream& out) const;

    /// Position in the system's variable table.
    uint32_t getIndex() const { return index; }
    /// Sets the table position and adds it to the variables the expression reads; called once,
    /// when the system adds the variable.
    void setIndex(uint32_t position);
    /// The initial value, the constant flag and the admissible range [min, max].
    int32_t getInitialValue() const { return initialValue; }
    /// True for constants and clocks.
    bool isConstant() const { return constant; }
    int32_t getMin() const { return min; }
    int32_t getMax() const { return max; }
    /// Meaning by kind: vector index, clock number, bit mask, process number or current value.
    int32_t getSlot() const { return slot; }

protected:
    /// A variable of a kind; the index is set when the system adds it.
    Variable(Counted<VariableName> name, bool constant, int32_t initialValue, int32_t min, int32_t max,
             int32_t slot);
    Variable(std::string name, bool constant, int32_t initialValue, int32_t min, int32_t max, int32_t slot);
    bool inRange(int32_t value) const { return min <= value && value <= max; }

    uint32_t index = 0;
    int32_t initialValue;
    int32_t min;
    int32_t max;
    int32_t slot;
    bool constant;
    /// Whether the system has added it (and given it its index).
    bool added = false;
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
    int32_t getValue(PublicState* state) override;
    /// index:const:value
    std::ostream& printLayout(std::ostream& out) const override;
};

/// A value held by the variable itself and shared by every state (the state may be null).
class StaticVariable : public Variable
{
public:
    /// Range [lo, hi], initial and current value lo.
    StaticVariable(std::string name, int32_t lo, int32_t hi);
    int32_t getValue(PublicState* state) override;
    /// Refuses values outside the range; else stores it in the variable.
    bool setValue(PublicState* state, int32_t value) override;
    /// index:static:min:max:name
    std::ostream& printLayout(std::ostream& out) const override;
};

/// Entry `position` of a state's integer vector.
class StateVariable : public Variable
{
public:
    /// Range [min, max], initial value initial, stored at position of the integer vector.
    StateVariable(std::string name, int32_t min, int32_t max, int32_t initial, int32_t position);
    /// The same with a name shared by the elements of an array.
    StateVariable(Counted<VariableName> name, int32_t min, int32_t max, int32_t initial, int32_t position);
    int32_t getValue(PublicState* state) override;
    /// Refuses values outside [min, max].
    bool setValue(PublicState* state, int32_t value) override;
    /// index:var:min:max:init:slot:name
    std::ostream& printLayout(std::ostream& out) const override;
};

/// Entry `position` of a state's meta vector.
class MetaVariable : public Variable
{
public:
    /// Range [min, max], initial value initial, stored at position of the meta vector.
    MetaVariable(std::string name, int32_t min, int32_t max, int32_t initial, int32_t position);
    /// The same with a name shared by the elements of an array.
    MetaVariable(Counted<VariableName> name, int32_t min, int32_t max, int32_t initial, int32_t position);
    int32_t getValue(PublicState* state) override;
    /// Refuses values outside [min, max].
    bool setValue(PublicState* state, int32_t value) override;
    /// index:meta:min:max:init:slot:name
    std::ostream& printLayout(std::ostream& out) const override;
};

/// One bit (bit & 31) of word `word` of a state's integer vector; any non-zero value sets it.
class StateBitVariable : public Variable
{
public:
    /// Bit bit & 31 of integer word word; initial value initial (0 or 1).
    StateBitVariable(std::string name, int32_t bit, int32_t initial, int32_t word);
    /// The same with a name shared by the elements of an array.
    StateBitVariable(Counted<VariableName> name, int32_t bit, int32_t initial, int32_t word);
    int32_t getValue(PublicState* state) override;
    /// Sets the bit for non-zero values, clears it for 0; always true.
    bool setValue(PublicState* state, int32_t value) override;
    /// index:var:0:1:init:word:name
    std::ostream& printLayout(std::ostream& out) const override;
    /// The word index in the vector.
    int32_t getWord() const { return word; }

private:
    int32_t word;
};

/// One bit (bit & 31) of word `word` of a state's meta vector; any non-zero value sets it.
class MetaBitVariable : public Variable
{
public:
    /// Bit bit & 31 of meta word word; initial value initial (0 or 1).
    MetaBitVariable(std::string name, int32_t bit, int32_t initial, int32_t word);
    /// The same with a name shared by the elements of an array.
    MetaBitVariable(Counted<VariableName> name, int32_t bit, int32_t initial, int32_t word);
    int32_t getValue(PublicState* state) override;
    /// Sets the bit for non-zero values, clears it for 0; always true.
    bool setValue(PublicState* state, int32_t value) override;
    /// index:meta:0:1:init:word:name
    std::ostream& printLayout(std::ostream& out) const override;
    /// The word index in the vector.
    int32_t getWord() const { return word; }

private:
    int32_t word;
};

/// 1 when process is in location, else 0; cannot be set.
class LocationVariable : public Variable
{
public:
    /// location must outlive the variable (the system's location table holds it).
    LocationVariable(std::string name, int32_t process, const Location* location);
    int32_t getValue(PublicState* state) override;
    /// index:location:/urgent (or /committed, or nothing):name
    std::ostream& printLayout(std::ostream& out) const override;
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
    int32_t getValue(PublicState* state) override;
    /// Resets the clock to value; refuses a negative value and one above maxClockConstant.
    bool setValue(PublicState* state, int32_t value) override;
    /// index:clock:number:name
    std::ostream& printLayout(std::ostream& out) const override;
    /// The clock number.
    int32_t getClock() const { return slot; }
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
