// The peephole optimiser: sixteen rewrite rules over the instructions emitted since the last
// label, one function per rule, tried in order after every emitted instruction.
#include <utility>

#include "compiler/arithmetic.h"
#include "compiler/no_state.h"
#include "compiler/program.h"
#include "runtime/clock_expression.h"
#include "runtime/variable.h"

/// One pass of the rules over a Program's window. w(1) is the newest window entry, w(2) the
/// one before it, and so on; a rule never reaches behind the window's first entry.
class Peephole
{
public:
    /// What applying a rule leaves to do.
    enum class Outcome
    {
        noMatch,  // try the next rule
        again,    // rewritten in place: run the rules again
        done      // finished, or an emission already ran the optimiser on its own
    };

    explicit Peephole(Program& program) : program(program) {}

    /// Applies the first rule that matches.
    Outcome applyFirst()
    {
        using Rule = Outcome (Peephole::*)();
        static constexpr Rule rules[] = {
            &Peephole::constantConstraint, &Peephole::foldBinary,    &Peephole::swapPushes,
            &Peephole::doubleNegation,     &Peephole::storeConstant, &Peephole::loadConstantIndex,
            &Peephole::foldUnary,          &Peephole::addZero,       &Peephole::multiplyByOne,
            &Peephole::copyVariable,       &Peephole::constantIndex, &Peephole::copyConstant,
            &Peephole::copyCompound,       &Peephole::constantRead,  &Peephole::singleLoad,
            &Peephole::singleStore,
        };
        for (Rule rule : rules) {
            const Outcome outcome = (this->*rule)();
            if (outcome != Outcome::noMatch) return outcome;
        }
        return Outcome::noMatch;
    }

private:
    // ---- The window and the code under it.

    size_t entries() const { return program.window.size(); }
    int32_t w(size_t k) const { return program.window[entries() - k]; }
    bool is(size_t k, Opcode opcode) const { return program.opcodeAt(w(k)) == static_cast<int32_t>(opcode); }
    bool isPushOrLid(size_t k) const { return is(k, Opcode::Push) || is(k, Opcode::Lid); }
    Opcode opcodeOf(size_t k) const { return static_cast<Opcode>(program.opcodeAt(w(k))); }
    int32_t& operand(size_t k, size_t m = 0) { return program.code[static_cast<size_t>(w(k)) + 1 + m]; }
    void setOpcode(size_t k, Opcode opcode)
    {
        program.code[static_cast<size_t>(w(k))] = program.handlerOf(opcode);
    }
    std::pair<int32_t, int32_t> range(size_t k) const { return program.positionAt(w(k)); }
    void cutBackTo(int32_t index) { program.truncate(index); }
    void emit(std::pair<int32_t, int32_t> range, Opcode opcode, int32_t a = 0, int32_t b = 0, int32_t c = 0)
    {
        program.emit(range.first, range.second, opcode, a, b, c);
    }

    // ---- The rules, in the order they are tried.

    // 1. push i, push j, push c, cexpr s => cexpri i, j, raw bound of c (weak when s = 0). A
    // bound beyond the clock limit stays a cexpr, which reports it at the comparison's range
    // (folded, 1073741825 wrapped to a negative raw bound).
    Outcome constantConstraint()
    {
        if (entries() < 4 || !is(4, Opcode::Push) || !is(3, Opcode::Push) || !is(2, Opcode::Push) ||
            !is(1, Opcode::Cexpr) || !isClockConstant(operand(2)))
            return Outcome::noMatch;
        const int32_t i = operand(4), j = operand(3), c = operand(2), strict = operand(1);
        const auto at = range(4);
        cutBackTo(w(4));
        emit(at, Opcode::Cexpri, i, j, arithmetic::plus(arithmetic::mult(2, c), strict == 0 ? 1 : 0));
        return Outcome::done;
    }

    // 2. push a, push b, X => push (a X b) for the operations that never fail.
    Outcome foldBinary()
    {
        if (entries() < 3 || !is(3, Opcode::Push) || !is(2, Opcode::Push) ||
            !arithmetic::isFoldable(opcodeOf(1)))
            return Outcome::noMatch;
        operand(3) = arithmetic::fold(opcodeOf(1), operand(3), operand(2));
        cutBackTo(w(2));
        return Outcome::again;
    }

    // 3. P1, P2, swap => P2, P1 for pushes and lids: both leave the same two words.
    Outcome swapPushes()
    {
        if (entries() < 3 || !isPushOrLid(3) || !isPushOrLid(2) || !is(1, Opcode::Swap))
            return Outcome::noMatch;
        cutBackTo(w(1));
        auto& code = program.code;
        std::swap(code[static_cast<size_t>(w(2))], code[static_cast<size_t>(w(1))]);
        std::swap(code[static_cast<size_t>(w(2)) + 1], code[static_cast<size_t>(w(1)) + 1]);
        return Outcome::again;
    }

    // 4. X, not, not => X when X yields only 0 or 1.
    Outcome doubleNegation()
    {
        if (entries() < 3 || !is(2, Opcode::Not) || !is(1, Opcode::Not)) return Outcome::noMatch;
        const Opcode first = opcodeOf(3);
        if (first != Opcode::And && first != Opcode::Lt && first != Opcode::Le && first != Opcode::Eq &&
            first != Opcode::Not)
            return Outcome::noMatch;
        cutBackTo(w(2));
        return Outcome::done;
    }

    // 5. push x, push v, store => storeI x, v.
    Outcome storeConstant()
    {
        if (entries() < 3 || !is(3, Opcode::Push) || !is(2, Opcode::Push) || !is(1, Opcode::Store))
            return Outcome::noMatch;
        const int32_t x = operand(3), v = operand(2);
        const auto at = range(3);
        cutBackTo(w(3));
        emit(at, Opcode::StoreI, x, v);
        return Outcome::done;
    }

    // 6. push k, load => lid k.
    Outcome loadConstantIndex()
    {
        if (entries() < 2 || !is(2, Opcode::Push) || !is(1, Opcode::Load)) return Outcome::noMatch;
        setOpcode(2, Opcode::Lid);
        cutBackTo(w(1));
        return Outcome::again;
    }

    // 7. push k, uminus => push -k; push k, not => push !k.
    Outcome foldUnary()
    {
        if (entries() < 2 || !is(2, Opcode::Push) || !(is(1, Opcode::Uminus) || is(1, Opcode::Not)))
            return Outcome::noMatch;
        int32_t& k = operand(2);
        k = is(1, Opcode::Uminus) ? arithmetic::negate(k) : k == 0;
        cutBackTo(w(1));
        return Outcome::again;
    }

    // 8. push 0, plus => nothing.
    Outcome addZero()
    {
        if (entries() < 2 || !is(2, Opcode::Push) || operand(2) != 0 || !is(1, Opcode::Plus))
            return Outcome::noMatch;
        cutBackTo(w(2));
        return Outcome::done;
    }

    // 9. push 1, mult => nothing.
    Outcome multiplyByOne()
    {
        if (entries() < 2 || !is(2, Opcode::Push) || operand(2) != 1 || !is(1, Opcode::Mult))
            return Outcome::noMatch;
        cutBackTo(w(2));
        return Outcome::done;
    }

    // 10. load, store => assignN 1: the source index on top, the destination below it.
    Outcome copyVariable()
    {
        if (entries() < 2 || !is(2, Opcode::Load) || !is(1, Opcode::Store)) return Outcome::noMatch;
        const auto at = range(2);
        cutBackTo(w(2));
        emit(at, Opcode::AssignN, 1);
        return Outcome::done;
    }

    // 11. push k, array n, s with 0 <= k < n => push k*s, plus. An index outside the array is
    // left for the run, which reports it at the array's range.
    Outcome constantIndex()
    {
        if (entries() < 2 || !is(2, Opcode::Push) || !is(1, Opcode::Array)) return Outcome::noMatch;
        const int32_t k = operand(2), n = operand(1, 0), s = operand(1, 1);
        if (k < 0 || k >= n) return Outcome::noMatch;
        const auto at = range(2);
        cutBackTo(w(2));
        emit(at, Opcode::Push, arithmetic::mult(k, s));
        emit(at, Opcode::Plus);
        return Outcome::done;
    }

    // 12. push k, copy => push k, push k.
    Outcome copyConstant()
    {
        if (entries() < 2 || !is(2, Opcode::Push) || !is(1, Opcode::Copy)) return Outcome::noMatch;
        const int32_t k = operand(2);
        const auto at = range(2);
        cutBackTo(w(1));
        emit(at, Opcode::Push, k);
        return Outcome::done;
    }

    // 13. loadN n, storeN n => assignN n.
    Outcome copyCompound()
    {
        if (entries() < 2 || !is(2, Opcode::LoadN) || !is(1, Opcode::StoreN) || operand(2) != operand(1))
            return Outcome::noMatch;
        setOpcode(2, Opcode::AssignN);
        cutBackTo(w(1));
        return Outcome::done;
    }

    // 14. lid x of a constant or a clock => push its value (a clock's value is its number).
    Outcome constantRead()
    {
        if (entries() < 1 || !is(1, Opcode::Lid)) return Outcome::noMatch;
        const int32_t x = operand(1);
        const auto& variables = program.getSystem()->getVariables();
        if (static_cast<size_t>(x) >= variables.size() || !variables[static_cast<size_t>(x)]->isConstant())
            return Outcome::noMatch;
        NoState noState;
        const int32_t value = variables[static_cast<size_t>(x)]->valueAt(&noState, static_cast<uint32_t>(x));
        const auto at = range(1);
        cutBackTo(w(1));
        emit(at, Opcode::Push, value);
        return Outcome::done;
    }

    // 15. loadN 1 => load.
    Outcome singleLoad() { return shortenCount(Opcode::LoadN, Opcode::Load); }

    // 16. storeN 1 => store.
    Outcome singleStore() { return shortenCount(Opcode::StoreN, Opcode::Store); }

    Outcome shortenCount(Opcode counted, Opcode single)
    {
        if (entries() < 1 || !is(1, counted) || operand(1) != 1) return Outcome::noMatch;
        cutBackTo(w(1) + 1);
        setOpcode(1, single);
        return Outcome::again;
    }

    Program& program;
};

void Program::optimise()
{
    Peephole peephole(*this);
    while (peephole.applyFirst() == Peephole::Outcome::again) {}
}
