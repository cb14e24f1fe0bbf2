// The integer operations of the byte-code machine, shared by the interpreter and by constant
// folding so that both compute the same words.
#ifndef QUORVA_COMPILER_ARITHMETIC_H
#define QUORVA_COMPILER_ARITHMETIC_H

#include <cstdint>

#include "compiler/opcode.h"

namespace arithmetic {

// Results that must wrap modulo 2^32 are computed on unsigned words, where wrapping is defined.
inline uint32_t word(int32_t value) { return static_cast<uint32_t>(value); }
inline int32_t wrapped(uint32_t word) { return static_cast<int32_t>(word); }

inline int32_t plus(int32_t a, int32_t b) { return wrapped(word(a) + word(b)); }
inline int32_t mult(int32_t a, int32_t b) { return wrapped(word(a) * word(b)); }
inline int32_t negate(int32_t a) { return wrapped(0u - word(a)); }

/// a shifted left by the low five bits of count (count >= 0); bits leave at the top.
inline int32_t shiftLeft(int32_t a, int32_t count) { return wrapped(word(a) << (count & 31)); }
/// a shifted right by the low five bits of count (count >= 0), copying the sign bit.
inline int32_t shiftRight(int32_t a, int32_t count)
{
    const uint32_t shifted = word(a) >> (count & 31);
    const uint32_t sign = a < 0 ? ~(~0u >> (count & 31)) : 0u;
    return wrapped(shifted | sign);
}

/// True when a / b and a % b have no 32-bit result: b = 0, and INT_MIN by -1, whose quotient
/// does not fit and which traps (SIGFPE) on x86 even for the remainder.
inline bool divisionFails(int32_t a, int32_t b) { return b == 0 || (b == -1 && a == INT32_MIN); }

/// True for the two-operand instructions that never fail and may be folded at compile time.
inline bool isFoldable(Opcode opcode)
{
    switch (opcode) {
    case Opcode::Plus:
    case Opcode::Mult:
    case Opcode::Band:
    case Opcode::Bor:
    case Opcode::Bxor:
    case Opcode::And:
    case Opcode::Lt:
    case Opcode::Le:
    case Opcode::Eq:
    case Opcode::Min:
    case Opcode::Max:
        return true;
    default:
        return false;
    }
}

/// The result of a foldable instruction on a (below) and b (the top).
inline int32_t fold(Opcode opcode, int32_t a, int32_t b)
{
    switch (opcode) {
    case Opcode::Plus:
        return plus(a, b);
    case Opcode::Mult:
        return mult(a, b);
    case Opcode::Band:
        return a & b;
    case Opcode::Bor:
        return a | b;
    case Opcode::Bxor:
        return a ^ b;
    case Opcode::And:
        return a != 0 && b != 0;
    case Opcode::Lt:
        return a < b;
    case Opcode::Le:
        return a <= b;
    case Opcode::Eq:
        return a == b;
    case Opcode::Min:
        return a < b ? a : b;
    case Opcode::Max:
        return a < b ? b : a;
    default:
        return 0;
    }
}

}  // namespace arithmetic

#endif
