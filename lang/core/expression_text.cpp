// The text of expressions and types in the model language, with the fewest parentheses.

#include "lang/core/expression.h"

#include <ostream>
#include <stdexcept>

namespace VELK {
using namespace ExprKind;

namespace {
// Indexed by kind - PLUS, so the entries must follow the ExprKind order PLUS through MAX; " <? "
// and " >? " are minimum and maximum.
const char* const infixOperators[] = {" + ", " - ",  " * ",  " / ",  " % ",  " & ",  " | ",
                                      " ^ ", " << ", " >> ", " && ", " || ", " <? ", " >? "};
// Indexed by kind - LT, in ExprKind order LT, LEQ, EQ, NEQ, GEQ, GT.
const char* const relationOperators[] = {" < ", " <= ", " == ", " != ", " >= ", " > "};
// Indexed by kind - ASSPLUS, so the order ASSDIV, ASSMOD, ASSMULT is the order of the kinds, not
// the usual arithmetic order.
const char* const assignmentOperators[] = {
    " += ", " -= ", " /= ", " %= ", " *= ", " &= ", " |= ", " ^= ", " <<= ", " >>= "};

// The operator text of an infix kind other than ASSIGN, or null.
const char* infixOperator(int kind)
{
    if (kind >= PLUS && kind <= MAX) {
        return infixOperators[kind - PLUS];
    }
    if (kind >= LT && kind <= GT) {
        return relationOperators[kind - LT];
    }
    if (kind >= ASSPLUS && kind <= ASSRSHIFT) {
        return assignmentOperators[kind - ASSPLUS];
    }
    return nullptr;
}

// The prefix text of a query kind written as prefix and operand, or null.
const char* queryPrefix(int kind)
{
    // Only the single-operand queries are listed here; CONTROL_T, UNTIL and LEADSTO are written by
    // appendText's switch.
    switch (kind) {
    case EF:
        return "E<> ";
    case EG:
        return "E[] ";
    case AF:
        return "A<> ";
    case AG:
        return "A[] ";
    case AG_MULT:
        return "A[]* ";
    case EF_MULT:
        return "E<>* ";
    case EF_PLUS:
        return "E<>+ ";
    case AG_PLUS:
        return "A[]+ ";
    case EF2:
        return "EF ";
    case EG2:
        return "EG ";
    case AF2:
        return "AF ";
    case AG2:
        return "AG ";
    case CONTROL:
        return "control: ";
    case CONTROL_EF:
        return "E<> control: ";
    default:
        return nullptr;
    }
}

// TypeKind::RATE and TypeKind::ARRAY are qualified because ExprKind, opened for the whole file,
// has members of the same names. A null result makes appendTypeText write the number as type(n).
const char* typeKindName(int kind)
{
    using namespace TypeKind;
    switch (kind) {
    case TypeKind::RATE:
        return "rate";
    case CONST:
        return "const";
    case TypeKind::ARRAY:
        return "array";
    case UNKNOWN:
        return "unknown";
    case VOID:
        return "void";
    case CLOCK:
        return "clock";
    case INT:
        return "int";
    case BOOL:
        return "bool";
    case SCALAR:
        return "scalar";
    case LOCATION:
        return "location";
    case CHANNEL:
        return "channel";
    case COST:
        return "cost";
    case INVARIANT:
        return "invariant";
    case GUARD:
        return "guard";
    case DIFF:
        return "diff";
    case CONSTRAINT:
        return "constraint";
    case FORMULA:
        return "formula";
    case RANGE:
        return "range";
    case LABEL:
        return "label";
    case STRUCT:
        return "struct";
    case REF:
        return "ref";
    case URGENT:
        return "urgent";
    case COMMITTED:
        return "committed";
    case BROADCAST:
        return "broadcast";
    case DEF:
        return "def";
    case PROCESS:
        return "process";
    case INSTANCE:
        return "instance";
    case FUNCTION:
        return "function";
    default:
        return nullptr;  // RATEINVARIANT, FREEPROCESS, META and non-kinds
    }
}
}

// A higher number binds tighter, and appendOperand compares these numbers to place parentheses.
// Any kind not listed throws, so every kind that reaches appendText must appear here.
int expression_t::getPrecedence(int kind)
{
    switch (kind) {
    case ID:
    case NAT:
    case DEADLOCK:
    case CALL:
        return 110;
    case ExprKind::RATE:
    case ExprKind::ARRAY:
    case POST_INCREMENT:
    case PRE_INCREMENT:
    case POST_DECREMENT:
    case PRE_DECREMENT:
    case DOT:
        return 100;
    case NOT:
    case NEGATE:
        return 90;
    case MULT:
    case DIV:
    case MOD:
        return 80;
    case PLUS:
    case MINUS:
        return 70;
    case LSHIFT:
    case RSHIFT:
        return 60;
    case MIN:
    case MAX:
        return 55;
    case LT:
    case LEQ:
    case GEQ:
    case GT:
        return 50;
    case EQ:
    case NEQ:
        return 40;
    case BITWISE_AND:
        return 37;
    case XOR:
        return 35;
    case BITWISE_OR:
        return 30;
    case AND:
        return 25;
    case OR:
        return 20;
    case INLINE_IF:
        return 15;
    case ASSIGN:
    case ASSPLUS:
    case ASSMINUS:
    case ASSDIV:
    case ASSMOD:
    case ASSMULT:
    case ASSAND:
    case ASSOR:
    case ASSXOR:
    case ASSLSHIFT:
    case ASSRSHIFT:
        return 10;
    case FORALL:
    case EXISTS:
        return 8;
    case UNTIL:
    case WEAK_UNTIL:
        return 7;
    case EF:
    case EG:
    case AF:
    case AG:
    case EF2:
    case EG2:
    case AF2:
    case AG2:
    case AG_MULT:
    case EF_MULT:
    case EF_PLUS:
    case AG_PLUS:
        return 6;
    case LEADSTO:
        return 5;
    case COMMA:
        return 4;
    case CONTROL:
    case CONTROL_EF:
    case CONTROL_T:
        return 3;
    case SYNC:
        return 0;
    case LIST:
        return -1;
    default:
        throw std::runtime_error("Strange expression");
    }
}

int expression_t::getPrecedence() const { return getPrecedence(getKind()); }

std::string expression_t::toString(bool old) const
{
    TextBuffer buffer;
    appendText(old, buffer);
    return buffer.str();
}

// Adds parentheses when the operand binds looser than its parent, and in loose mode also when it
// binds equally. With the left operand strict and the right one loose, (a - b) - c prints as a - b
// - c: the left MINUS has 70 < 70 false. a - (b - c) keeps its parentheses because 70 <= 70.
void expression_t::appendOperand(bool old, TextBuffer& buffer, int i, int parentPrecedence, bool loose) const
{
    const expression_t operand = get(i);
    if (operand.empty()) {
        return;
    }
    const int precedence = operand.getPrecedence();
    const bool parenthesised = loose ? precedence <= parentPrecedence : precedence < parentPrecedence;
    if (parenthesised) {
        buffer.append('(');
    }
    operand.appendText(old, buffer);
    if (parenthesised) {
        buffer.append(')');
    }
}

void expression_t::appendBinary(bool old, TextBuffer& buffer, int precedence, const char* op) const
{
    appendOperand(old, buffer, 0, precedence, false);
    buffer.append(op);
    appendOperand(old, buffer, 1, precedence, true);
}

// Arguments are separated by ", " and written without parentheses of their own.
void expression_t::appendArguments(bool old, TextBuffer& buffer, int first) const
{
    const int size = getSize();
    for (int i = first; i < size; ++i) {
        if (i > first) {
            buffer.append(", ");
        }
        get(i).appendText(old, buffer);
    }
}

// Infix kinds are tried first, then the query prefixes, then the switch. An empty expression
// writes nothing.
void expression_t::appendText(bool old, TextBuffer& buffer) const
{
    if (empty()) {
        return;
    }
    const int precedence = getPrecedence();
    const int kind = getKind();
    if (const char* op = infixOperator(kind)) {
        appendBinary(old, buffer, precedence, op);
        return;
    }
    if (const char* prefix = queryPrefix(kind)) {
        buffer.append(prefix);
        get(0).appendText(old, buffer);
        return;
    }
    switch (kind) {
    case ASSIGN:
        // old selects the := spelling of plain assignment; all other operators are written the
        // same way in both modes.
        appendBinary(old, buffer, precedence, old ? " := " : " = ");
        break;
    case ExprKind::RATE:
        get(0).appendText(old, buffer);
        buffer.append('\'');
        break;
    case NOT:
    case NEGATE:
    case PRE_INCREMENT:
    case PRE_DECREMENT:
        buffer.append(kind == NOT ? "!" : kind == NEGATE ? "-" : kind == PRE_INCREMENT ? "++" : "--");
        appendOperand(old, buffer, 0, precedence, false);
        break;
    case POST_INCREMENT:
    case POST_DECREMENT:
        appendOperand(old, buffer, 0, precedence, false);
        buffer.append(kind == POST_INCREMENT ? "++" : "--");
        break;
    case ExprKind::ARRAY:
        appendOperand(old, buffer, 0, precedence, false);
        buffer.append('[');
        get(1).appendText(old, buffer);
        buffer.append(']');
        break;
    case DOT: {
        // Only records and processes have field names to write.
        const expression_t record = get(0);
        const type_t type = record.empty() ? type_t() : record.getType();
        const int field = getValue();
        if ((type.isKind(TypeKind::STRUCT) || type.isKind(TypeKind::PROCESS)) && field >= 0 &&
            static_cast<uint32_t>(field) < type.getFieldCount()) {
            appendOperand(old, buffer, 0, precedence, false);
            buffer.append('.');
            buffer.append(type.getLabel(field));
        }
        break;
    }
    case INLINE_IF:
        // All three operands are loose, so a conditional nested in any position is parenthesised:
        // 15 <= 15.
        appendOperand(old, buffer, 0, precedence, true);
        buffer.append(" ? ");
        appendOperand(old, buffer, 1, precedence, true);
        buffer.append(" : ");
        appendOperand(old, buffer, 2, precedence, true);
        break;
    case COMMA:
        get(0).appendText(old, buffer);
        buffer.append(", ");
        get(1).appendText(old, buffer);
        break;
    case FORALL:
    case EXISTS: {
        // Written as forall (name:type) body. The type text comes from type_t::toString, and an
        // empty bound symbol leaves only the colon and the text of an empty type.
        const symbol_t bound = get(0).getSymbol();
        buffer.append(kind == FORALL ? "forall (" : "exists (");
        if (!bound.empty()) {
            buffer.append(bound.getName());
        }
        buffer.append(':');
        buffer.append((bound.empty() ? type_t() : bound.getType()).toString());
        buffer.append(") ");
        get(1).appendText(old, buffer);
        break;
    }
    case LIST:
        buffer.append("{ ");
        appendArguments(old, buffer, 0);
        buffer.append(" }");
        break;
    case CALL:
        get(0).appendText(old, buffer);
        buffer.append('(');
        appendArguments(old, buffer, 1);
        buffer.append(')');
        break;
    case SYNC:
        get(0).appendText(old, buffer);
        // A value of 1 marks a send and 0 a receive; any other value writes the channel alone.
        if (getValue() == 1) {
            buffer.append('!');
        } else if (getValue() == 0) {
            buffer.append('?');
        }
        break;
    case ID: {
        const symbol_t& symbol = nodeSymbol();
        if (!symbol.empty()) {
            buffer.append(symbol.getName());
        }
        break;
    }
    case NAT:
        buffer.append(std::to_string(getValue()));
        break;
    case DEADLOCK:
        buffer.append("deadlock");
        break;
    case LEADSTO:
        get(0).appendText(old, buffer);
        buffer.append(" --> ");
        get(1).appendText(old, buffer);
        break;
    case UNTIL:
    case WEAK_UNTIL:
        // Written as A[p U q] or A[p W q], followed by a space.
        buffer.append("A[");
        get(0).appendText(old, buffer);
        buffer.append(kind == UNTIL ? " U " : " W ");
        get(1).appendText(old, buffer);
        buffer.append("] ");
        break;
    case CONTROL_T:
        // Written as control_t*(a,b): body, from the three children in order.
        buffer.append("control_t*(");
        get(0).appendText(old, buffer);
        buffer.append(',');
        get(1).appendText(old, buffer);
        buffer.append("): ");
        get(2).appendText(old, buffer);
        break;
    default:
        break;
    }
}

std::ostream& operator<<(std::ostream& os, const expression_t& expression)
{
    // Streams always use the current syntax, never the old := form.
    return os << expression.toString(false);
}

namespace {
// Types of nested typedef structs have texts exponentially longer than their source
// (typedef struct { t a; t b; } u doubles the text at every level), so the text of a
// type is cut after this many characters.
const size_t maxTypeText = 4096;

// Appends the text of type, adding nothing more once the buffer is past the limit.
void appendTypeText(const type_t& type, TextBuffer& buffer)
{
    // The limit is checked only on entry, so a single call may still run past it; toString trims
    // the final text.
    if (buffer.length() > maxTypeText) {
        return;
    }
    // A type equal to the default-constructed one prints as unknown.
    if (type == type_t()) {
        buffer.append("unknown");
        return;
    }
    const expression_t bound = type.getExpression();
    // A type that carries an expression is written as that expression in quotes, and its
    // sub-entries are skipped.
    if (!bound.empty()) {
        buffer.append('"');
        bound.appendText(false, buffer);
        buffer.append('"');
        return;
    }
    // Written as (kind label:child ...), for example (struct a:(int) b:(bool)); unlabelled entries
    // give only the child.
    buffer.append('(');
    if (const char* name = typeKindName(type.getKind())) {
        buffer.append(name);
    } else {
        buffer.append("type(" + std::to_string(type.getKind()) + ")");
    }
    for (uint32_t i = 0; i < type.size(); ++i) {
        const type_entry_t& entry = type.getSubEntry(i);
        buffer.append(' ');
        if (!entry.label.empty()) {
            buffer.append(entry.label);
            buffer.append(':');
        }
        appendTypeText(entry.child, buffer);
    }
    buffer.append(')');
}
}

std::string type_t::toString() const
{
    TextBuffer buffer;
    appendTypeText(*this, buffer);
    if (buffer.length() <= maxTypeText) {
        return buffer.str();
    }
    // Text past the limit is cut to exactly maxTypeText characters, and "..." is appended.
    return buffer.str().substr(0, maxTypeText) + "...";
}
}
