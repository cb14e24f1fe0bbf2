/*
 * Pins the behaviour of type_t: how each accessor unwraps prefix, label, typedef, range and array
 * layers, which kinds count as prefixes or as formula levels, and when a type is constant or
 * assignable. It also covers how composed types are built and copied and what TypeException
 * carries. Small helpers build the types and all stamp the same source range, so a test can tell a
 * kept node, which has that range, from a rebuilt one, which gets the default range. Most checks
 * compare toString output, whose nested parenthesised form shows the exact node tree.
 */
#include "lang/core/expression.h"
#include "lang/core/symbols.h"
#include "lang/core/type.h"

#include <boost/format.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace VELK;

namespace {
// Every helper-made node gets this range; nodes that the library rebuilds show (0, -1) instead,
// and the tests below tell them apart by that.
const source_range_t at(10, 20);

type_t leaf(int kind) { return type_t::makeLeaf(kind, at); }

type_t prefix(int kind, const type_t& t) { return type_t::createPrefix(t, kind, at); }

// The bounds are plain int constants, so getRange on the result returns them and toString prints
// them quoted, as in (range (int) "0" "3").
type_t range(int lower, int upper)
{
    return type_t::createRange(leaf(TypeKind::INT), expression_t::createConstant(lower, at),
                               expression_t::createConstant(upper, at), at);
}

// Fields and names pair up by position; a count mismatch is refused, as a later test shows.
type_t record(const std::vector<type_t>& fields, const std::vector<std::string>& names)
{
    return type_t::createRecord(fields, names, at);
}

type_t array(const type_t& element, const type_t& size) { return type_t::createArray(element, size, at); }

// Turns a predicate into text so every accessor answer can be compared as a string in one table.
std::string yes(bool b) { return b ? "yes" : "no"; }

// The answer of one unwrapping accessor, as text.
std::string query(const type_t& t, const std::string& accessor)
{
    using namespace TypeKind;
    if (accessor == "isKind(int)") return yes(t.isKind(INT));
    if (accessor == "isKind(range)") return yes(t.isKind(RANGE));
    if (accessor == "isKind(array)") return yes(t.isKind(TypeKind::ARRAY));
    if (accessor == "isKind(ref)") return yes(t.isKind(REF));
    if (accessor == "stripPrefixes") return t.stripPrefixes().toString();
    if (accessor == "elementType") return t.elementType().toString();
    if (accessor == "getFieldCount") return std::to_string(t.getFieldCount());
    if (accessor == "getLabel(1)") return t.getLabel(1);
    if (accessor == "getArraySize") return t.getArraySize().toString();
    if (accessor == "getRange") {
        const auto bounds = t.getRange();
        return bounds.first.toString() + ".." + bounds.second.toString();
    }
    if (accessor == "subType") return t.subType().toString();
    if (accessor == "findField(b)") return std::to_string(t.findField("b"));
    if (accessor == "findField(c)") return std::to_string(t.findField("c"));
    // An accessor name that no branch knows is a mistake in the table, so it throws rather than
    // return a text that could match by chance.
    throw std::logic_error("no accessor " + accessor);
}
}

TEST(TypeUnwrapping, EachAccessorStopsByItsOwnRule)
{
    const type_t intType = leaf(TypeKind::INT);
    const type_t size = range(0, 3);
    const type_t ab = record({intType, intType}, {"a", "b"});
    struct Case
    {
        const char* name;
        type_t type;
        const char* accessor;
        const char* expected;
    };
    // Each row is one type, one accessor and its printed answer. A range over int answers yes to
    // isKind(int) and 3 to getFieldCount, counting the range node's three entries. A typedef is
    // unwrapped by neither accessor: isKind(int) is no and stripPrefixes keeps the def node.
    // subType of an urgent array keeps the urgent prefix around the element, while a ref prefix is
    // dropped. findField looks through const and meta prefixes to the record and answers -1 for an
    // absent name.
    const Case cases[] = {
        {"range", range(0, 4), "isKind(int)", "yes"},
        {"range", range(0, 4), "stripPrefixes", "(int)"},
        {"range", range(0, 4), "getFieldCount", "3"},  // a range is not unwrapped here
        {"range", range(0, 4), "getRange", "0..4"},
        {"const range", prefix(TypeKind::CONST, range(1, 2)), "getRange", "1..2"},
        {"const range", prefix(TypeKind::CONST, range(1, 2)), "getFieldCount", "3"},
        {"label", type_t::createLabel(intType, "n", at), "isKind(int)", "yes"},
        {"label", type_t::createLabel(intType, "n", at), "getFieldCount", "0"},
        {"const struct", prefix(TypeKind::CONST, ab), "getFieldCount", "2"},
        {"const struct", prefix(TypeKind::CONST, ab), "getLabel(1)", "b"},
        {"const struct", prefix(TypeKind::CONST, ab), "findField(b)", "1"},
        {"labelled struct", type_t::createLabel(ab, "s", at), "stripPrefixes", "(struct a:(int) b:(int))"},
        {"urgent array", prefix(TypeKind::URGENT, array(intType, size)), "subType", "(urgent (int))"},
        {"urgent array", prefix(TypeKind::URGENT, array(intType, size)), "getArraySize",
         "(range (int) \"0\" \"3\")"},
        {"ref array", prefix(TypeKind::REF, array(intType, size)), "subType", "(int)"},
        {"ref array", prefix(TypeKind::REF, array(intType, size)), "isKind(array)", "yes"},
        {"ref array", prefix(TypeKind::REF, array(intType, size)), "isKind(ref)", "yes"},
        {"nested array", array(array(prefix(TypeKind::CONST, intType), size), size), "elementType", "(int)"},
        {"nested array", array(array(intType, size), size), "stripPrefixes",
         "(array (array (int) (range (int) \"0\" \"3\")) (range (int) \"0\" \"3\"))"},
        {"array of range", array(range(5, 6), size), "isKind(range)", "no"},  // an array is a base
        {"array of range", array(range(5, 6), size), "getRange", "5..6"},     // getRange goes on
        {"array of range", array(range(5, 6), size), "isKind(int)", "no"},
        {"typedef", type_t::createTypedef("T", intType, at), "isKind(int)", "no"},
        {"typedef", type_t::createTypedef("T", intType, at), "stripPrefixes", "(def T:(int))"},
        {"meta struct", prefix(TypeKind::META, ab), "findField(b)", "1"},
        {"struct", ab, "findField(c)", "-1"},
    };
    // SCOPED_TRACE labels a failure with the case name and accessor, since several rows share a
    // name.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.accessor);
        EXPECT_EQ(c.expected, query(c.type, c.accessor));
    }
}

TEST(TypeUnwrapping, SubTypeOfAPrefixIsRebuiltWithoutSourceRange)
{
    const type_t element = leaf(TypeKind::INT);
    const type_t t = prefix(TypeKind::CONST, prefix(TypeKind::URGENT, array(element, range(0, 1))));
    // subType of a prefixed array rebuilds the prefix chain around the element, so a const urgent
    // array of int becomes const urgent int.
    const type_t sub = t.subType();
    EXPECT_EQ("(const (urgent (int)))", sub.toString());
    // The rebuilt prefix nodes carry the default range (0, -1), not the helper's range, while the
    // element at the bottom compares equal to the original int leaf.
    EXPECT_EQ(source_range_t(0, -1), sub.getPosition());
    EXPECT_EQ(source_range_t(0, -1), sub[0].getPosition());
    EXPECT_TRUE(sub[0][0] == element);
    // isConstant holds because the const prefix is carried over onto the element.
    EXPECT_TRUE(sub.isConstant());

    const type_t fields = record({leaf(TypeKind::CLOCK), element}, {"c", "i"});
    // subTypeAt(1) looks through the label to the record and returns its second field, the int
    // element.
    EXPECT_TRUE(type_t::createLabel(fields, "L", at).subTypeAt(1) == element);
}

TEST(TypeUnwrapping, TheEmptyHandleIsUnknown)
{
    const type_t none;
    // The raw kind numbers are asserted here next to isUnknown, so renumbering the kind constants
    // makes this test fail.
    EXPECT_EQ(600, none.getKind());
    EXPECT_TRUE(none.isUnknown());
    EXPECT_TRUE(none.isKind(600));
    EXPECT_FALSE(none.isKind(603));
    EXPECT_FALSE(none.isPrefix());
    // The empty handle strips to an equal empty handle, and findField gives -1 for it just as for
    // an absent field.
    EXPECT_TRUE(none.stripPrefixes() == none);
    EXPECT_EQ(-1, none.findField("a"));
    EXPECT_TRUE(leaf(TypeKind::UNKNOWN).isKind(600));
    EXPECT_FALSE(leaf(TypeKind::UNKNOWN).isKind(TypeKind::INT));
}

TEST(TypeUnwrapping, AskingATypeWithoutRangeForItsRangeRaises)
{
    const type_t intType = leaf(TypeKind::INT);
    // None of these has a range anywhere under its prefixes, including a const prefix over an
    // empty handle, so getRange throws TypeException instead of returning bounds.
    for (const type_t& t : {type_t(), intType, prefix(TypeKind::CONST, intType), record({intType}, {"a"}),
                            prefix(TypeKind::CONST, type_t())}) {
        SCOPED_TRACE(t.toString());
        EXPECT_THROW(t.getRange(), TypeException);
    }
}

TEST(TypeUnwrapping, EntryIndicesAreChecked)
{
    const type_t ab = record({leaf(TypeKind::INT)}, {"a"});
    // Indexing past the entries throws std::out_of_range: a one-field record has no entry 1, and a
    // plain int leaf has no sub-type for subType to return.
    EXPECT_THROW(ab[1], std::out_of_range);
    EXPECT_THROW(ab.getLabel(1), std::out_of_range);
    EXPECT_THROW(leaf(TypeKind::INT).subType(), std::out_of_range);
}

TEST(TypePredicates, PrefixKinds)
{
    const type_t intType = leaf(TypeKind::INT);
    // These five kinds count as prefixes. The second list, with a range, label, reference, record,
    // plain leaf and one raw number, does not, even though each node is built through
    // createPrefix.
    for (int kind : std::initializer_list<int>{TypeKind::CONST, TypeKind::URGENT, TypeKind::COMMITTED,
                                               TypeKind::BROADCAST, TypeKind::META}) {
        EXPECT_TRUE(prefix(kind, intType).isPrefix()) << kind;
    }
    for (int kind : std::initializer_list<int>{TypeKind::RANGE, TypeKind::LABEL, TypeKind::REF,
                                               TypeKind::STRUCT, TypeKind::INT, 653}) {
        EXPECT_FALSE(prefix(kind, intType).isPrefix()) << kind;
    }
}

TEST(TypePredicates, TheFormulaLadder)
{
    using namespace TypeKind;
    struct Row
    {
        int kind;
        bool invariant, guard, constraint, formula;
    };
    // Each level accepts every kind of the levels before it: int and bool pass as invariant,
    // guard, constraint and formula, while a guard passes only as guard and upward. Rate
    // invariants, differences and clocks pass none. Every row is wrapped in const, so the
    // predicates must look through that prefix.
    const Row rows[] = {
        {INT, true, true, true, true},
        {BOOL, true, true, true, true},
        {INVARIANT, true, true, true, true},
        {GUARD, false, true, true, true},
        {CONSTRAINT, false, false, true, true},
        {FORMULA, false, false, false, true},
        {RATEINVARIANT, false, false, false, false},
        {DIFF, false, false, false, false},
        {CLOCK, false, false, false, false},
    };
    for (const Row& row : rows) {
        const type_t t = prefix(CONST, leaf(row.kind));
        EXPECT_EQ(row.invariant, t.isInvariantType()) << row.kind;
        EXPECT_EQ(row.guard, t.isGuardType()) << row.kind;
        EXPECT_EQ(row.constraint, t.isConstraintType()) << row.kind;
        EXPECT_EQ(row.formula, t.isFormulaType()) << row.kind;
    }
}

TEST(TypePredicates, ConstancyAndAssignability)
{
    using namespace TypeKind;
    const type_t intType = leaf(INT);
    const type_t constInt = prefix(CONST, intType);
    struct Row
    {
        const char* name;
        type_t type;
        bool constant, assignable;
    };
    // A record is constant only when all its fields are, and assignable only when all are; the
    // empty record is both. An array follows its element, and a ref prefix does not make int
    // constant. Processes, instances and functions are neither, and an urgent prefix over the
    // empty handle counts as assignable.
    const Row rows[] = {
        {"int", intType, false, true},
        {"const int", constInt, true, false},
        {"empty struct", record({}, {}), true, true},
        {"struct const+int", record({constInt, intType}, {"a", "b"}), false, false},
        {"struct const+const", record({constInt, constInt}, {"a", "b"}), true, false},
        {"array of const", array(constInt, range(0, 1)), true, false},
        {"ref int", prefix(REF, intType), false, true},
        {"process", leaf(PROCESS), false, false},
        {"instance", leaf(INSTANCE), false, false},
        {"function", type_t::createFunction(intType, {}, {}, at), false, false},
        {"urgent empty", prefix(URGENT, type_t()), false, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.constant, row.type.isConstant()) << row.name;
        EXPECT_EQ(row.assignable, row.type.isAssignableType()) << row.name;
    }
}

TEST(TypeCreators, EntriesOfTheComposedKinds)
{
    using namespace TypeKind;
    const type_t intType = leaf(INT);
    // Parameters print as name:type after the return type, keeping their ref prefix.
    const type_t f = type_t::createFunction(leaf(VOID), {prefix(REF, intType), intType}, {"x", "y"}, at);
    EXPECT_EQ("(function (void) x:(ref (int)) y:(int))", f.toString());

    // Process and instance types take their entries from the frame's symbols in the order they
    // were added.
    frame_t frame = frame_t::createFrame();
    frame.addSymbol("p", intType);
    frame.addSymbol("q", leaf(CLOCK));
    const type_t process = type_t::createProcess(frame, at);
    EXPECT_EQ("(process p:(int) q:(clock))", process.toString());
    EXPECT_EQ("(instance p:(int) q:(clock))", type_t::createInstance(frame, at).toString());
    // createFromRecord rebuilds the process entries under another kind; its second entry compares
    // equal to the process's.
    const type_t free = type_t::createFromRecord(process, at);
    EXPECT_EQ(FREEPROCESS, free.getKind());
    EXPECT_EQ("(type(660) p:(int) q:(clock))", free.toString());
    EXPECT_TRUE(free[1] == process[1]);

    // A range keeps its lower bound in entry 1 as an expression-only entry: its type is unknown,
    // its position is the helper's range, and getRange returns that same expression as the first
    // bound.
    const type_t r = range(0, 4);
    EXPECT_EQ(at, r[1].getPosition());
    EXPECT_TRUE(r[1].isUnknown());
    EXPECT_TRUE(r.getRange().first == r[1].getExpression());
    // Fewer names than fields is refused with std::invalid_argument.
    EXPECT_THROW(type_t::createRecord({intType, intType}, {"a"}, at), std::invalid_argument);
}

TEST(TypeCopies, RenameSymbolTouchesOnlyLabelNodes)
{
    const type_t intType = leaf(TypeKind::INT);
    const type_t t = record({type_t::createLabel(intType, "T", at), intType}, {"T", "Tx"});
    // renameSymbol rewrites only label nodes named exactly T: the label becomes U, while the field
    // names T and Tx stay, and the original type prints unchanged.
    const type_t renamed = t.renameSymbol("T", "U");
    EXPECT_EQ("(struct T:(label U:(int)) Tx:(int))", renamed.toString());
    EXPECT_EQ("(struct T:(label T:(int)) Tx:(int))", t.toString());
    // Unlike the nodes rebuilt by subType, the renamed label keeps the source range of the node it
    // replaces, yet compares unequal to it.
    EXPECT_EQ(at, renamed[0].getPosition());
    EXPECT_TRUE(renamed[0] != t[0]);
}

TEST(TypeCopies, SubstituteReplacesRangeBounds)
{
    frame_t frame = frame_t::createFrame();
    const symbol_t n = frame.addSymbol("n", leaf(TypeKind::INT));
    const expression_t bound = expression_t::createBinary(
        ExprKind::MINUS, expression_t::createIdentifier(n, at), expression_t::createConstant(1, at), at);
    const type_t t =
        prefix(TypeKind::CONST,
               type_t::createRange(leaf(TypeKind::INT), expression_t::createConstant(0, at), bound, at));

    // substitute replaces the symbol n inside the bound without folding, so n - 1 becomes 8 - 1
    // while the original still prints n - 1.
    const type_t copy = t.substitute(n, expression_t::createConstant(8, at));
    EXPECT_EQ("(const (range (int) \"0\" \"8 - 1\"))", copy.toString());
    EXPECT_EQ("(const (range (int) \"0\" \"n - 1\"))", t.toString());
    EXPECT_TRUE(copy[0][0] != t[0][0]);  // the whole tree is rebuilt
    // Substituting into the empty handle gives an equal empty handle.
    EXPECT_TRUE(type_t().substitute(n, bound) == type_t());
}

TEST(TypeException, CarriesItsMessage)
{
    EXPECT_STREQ("plain", TypeException("plain").what());
    EXPECT_STREQ("string", TypeException(std::string("string")).what());
    // The boost::format form is rendered into the message when the exception is built, so what()
    // returns the finished text.
    EXPECT_STREQ("Duplicate definition of x",
                 TypeException(boost::format("Duplicate definition of %1%") % "x").what());
}
