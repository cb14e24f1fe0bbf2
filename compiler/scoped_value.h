// Setting a variable for the length of a scope and restoring it however the scope is left.
#ifndef QUORVA_COMPILER_SCOPED_VALUE_H
#define QUORVA_COMPILER_SCOPED_VALUE_H

#include <utility>

/// Gives variable a value until the end of the scope, then its old value again, also when an
/// exception leaves the scope.
template <typename T>
class ScopedValue
{
public:
    ScopedValue(T& variable, T value) : variable(variable), saved(std::exchange(variable, std::move(value)))
    {}
    ~ScopedValue() { variable = std::move(saved); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& variable;
    T saved;
};

#endif
