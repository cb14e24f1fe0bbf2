/*
 * Tests which symbols an expression reads, writes and designates, and how a call adds its callee's
 * recorded effects. It also tests how structural equality, clone and subst treat node identity.
 * The fixture frame holds int symbols, a bool c, and a function f whose effect record says it
 * writes g and reads h. Helpers build every node at one shared range and turn symbol sets into
 * sorted, comma-joined names, so each expectation is a short string.
 */
#include "lang/core/expression.h"

#include <gtest/gtest.h>

#include <string>

using namespace VELK;
using namespace VELK::ExprKind;

namespace {
// Every node shares this range; these tests never tell nodes apart by position.
const source_range_t at(0, 1);

class Analysis : public ::testing::Test
{
protected:
    frame_t frame = frame_t::createFrame();
    const type_t intType = type_t::makeLeaf(TypeKind::INT);
    symbol_t x = frame.addSymbol("x", intType);
    symbol_t y = frame.addSymbol("y", intType);
    symbol_t i = frame.addSymbol("i", intType);
    symbol_t a = frame.addSymbol("a", intType);
    symbol_t b = frame.addSymbol("b", intType);
    symbol_t c = frame.addSymbol("c", type_t::makeLeaf(TypeKind::BOOL));
    symbol_t g = frame.addSymbol("g", intType);
    symbol_t h = frame.addSymbol("h", intType);
    // Filled in only after f exists, because its uid must name f itself.
    function_effects_t effects;
    symbol_t f;

    void SetUp() override
    {
        // f(ref int p, int q) writes g and reads h.
        const type_t signature = type_t::createFunction(
            intType, {type_t::createPrefix(intType, TypeKind::REF, at), intType}, {"p", "q"}, at);
        f = frame.addSymbol("f", signature, &effects);
        // uid is set from the symbol that addSymbol returned, so the record points back to the
        // symbol that carries it.
        effects.uid = f;
        effects.changes = {g};
        effects.depends = {h};
    }

    expression_t id(const symbol_t& s) const { return expression_t::createIdentifier(s, at); }
    static expression_t nat(int v) { return expression_t::createConstant(v, at); }
    static expression_t binary(int kind, const expression_t& l, const expression_t& r)
    {
        return expression_t::createBinary(kind, l, r, at);
    }
    static expression_t unary(int kind, const expression_t& e)
    {
        return expression_t::createUnary(kind, e, at);
    }
    expression_t call(const symbol_t& callee, const std::vector<expression_t>& args) const
    {
        std::vector<expression_t> subs{id(callee)};
        subs.insert(subs.end(), args.begin(), args.end());
        return expression_t::createNary(CALL, subs, at);
    }

    // A std::set of symbols is not ordered by name, so the names are sorted again to give stable
    // text such as "a,b,f,h".
    static std::string names(const std::set<symbol_t>& symbols)
    {
        std::set<std::string> sorted;
        for (const symbol_t& s : symbols) {
            sorted.insert(s.getName());
        }
        std::string text;
        for (const std::string& name : sorted) {
            // Adds a comma only between names, so an empty set gives "" and one symbol gives just
            // its name.
            text += (text.empty() ? "" : ",") + name;
        }
        return text;
    }
    static std::string written(const expression_t& e)
    {
        std::set<symbol_t> symbols;
        e.collectWrittenSymbols(symbols);
        return names(symbols);
    }
    static std::string read(const expression_t& e)
    {
        std::set<symbol_t> symbols;
        e.collectReadSymbols(symbols);
        return names(symbols);
    }
    static std::string lvalues(const expression_t& e)
    {
        std::set<symbol_t> symbols;
        e.collectLvalueSymbols(symbols);
        return names(symbols);
    }
};
}

TEST_F(Analysis, ReadWrittenAndDesignatedSymbols)
{
    struct Row
    {
        expression_t e;
        const char* written;
        const char* read;
        const char* lvalues;
        const char* designated;  // getSymbol
    };
    // Field 0 of a[i], used below as an assignment target, shows that a write passes through the
    // dot and the index down to the array a.
    const expression_t field = expression_t::createDot(binary(ARRAY, id(a), id(i)), 0, at);
    // Columns are written, read, lvalues and designated. Post-increment writes i but designates
    // nothing, while pre-increment designates i. Inline-if designates x but lists both branches as
    // lvalues. Comma designates its right operand. The empty expression gives empty sets in every
    // column.
    const Row rows[] = {
        {binary(ASSIGN, id(x), binary(PLUS, id(y), nat(1))), "x", "x,y", "x", "x"},
        {binary(ASSPLUS, binary(ARRAY, id(a), id(i)), nat(2)), "a", "a,i", "a", "a"},
        {binary(ASSIGN, field, nat(3)), "a", "a,i", "a", "a"},
        {unary(POST_INCREMENT, id(i)), "i", "i", "", ""},
        {unary(PRE_INCREMENT, id(i)), "i", "i", "i", "i"},
        {unary(PRE_DECREMENT, id(i)), "i", "i", "i", "i"},
        {expression_t::createTernary(INLINE_IF, id(c), id(x), id(y), at), "", "c,x,y", "x,y", "x"},
        {binary(COMMA, id(x), id(y)), "", "x,y", "y", "y"},
        {binary(COMMA, binary(ASSIGN, id(x), nat(0)), unary(POST_DECREMENT, id(y))), "x,y", "x,y", "", ""},
        {expression_t::createSync(binary(ARRAY, id(a), id(i)), 0, at), "", "a,i", "a", "a"},
        {unary(NEGATE, id(x)), "", "x", "", ""},
        {expression_t::createNary(LIST, {id(x), binary(ASSIGN, id(y), nat(1))}, at), "y", "x,y", "", ""},
        {expression_t(), "", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.e.toString());
        EXPECT_EQ(row.written, written(row.e));
        EXPECT_EQ(row.read, read(row.e));
        EXPECT_EQ(row.lvalues, lvalues(row.e));
        const symbol_t s = row.e.getSymbol();
        EXPECT_EQ(row.designated, s.empty() ? std::string() : s.getName());
        // hasSideEffect must be true exactly when the written column is non-empty; e.g. the NEGATE
        // row writes nothing and has no side effect.
        EXPECT_EQ(*row.written != '\0', row.e.hasSideEffect());
    }
}

TEST_F(Analysis, CallsWithReferenceParameters)
{
    // f(a, b): a goes to the non-constant reference parameter.
    const expression_t fab = call(f, {id(a), id(b)});
    // a is written because the first parameter is a non-const ref, and g comes from f's record;
    // the read set holds the callee f itself, both arguments, and h from the record.
    EXPECT_EQ("a,g", written(fab));
    EXPECT_EQ("a,b,f,h", read(fab));
    EXPECT_EQ("f", fab.getSymbol().getName());
    // A call designates its callee through getSymbol but is not an lvalue, so the lvalue set is
    // empty.
    EXPECT_EQ("", lvalues(fab));

    // Arguments beyond the parameters add nothing to the written set.
    EXPECT_EQ("a,g", written(call(f, {id(a), id(b), id(x)})));
    // An indexed argument writes its array; a constant argument writes nothing.
    EXPECT_EQ("a,g", written(call(f, {binary(ARRAY, id(a), id(i)), id(b)})));
    // A constant in the ref slot adds nothing, leaving only g from the record.
    EXPECT_EQ("g", written(call(f, {nat(1), id(b)})));
    // Side effects inside arguments count, whatever the parameter.
    EXPECT_EQ("g,i,y", written(call(f, {id(y), unary(POST_INCREMENT, id(i))})));
}

TEST_F(Analysis, ConstantReferenceParametersAreNotWritten)
{
    // The REF wraps a CONST int; the const under the reference is what keeps x out of the written
    // set.
    const type_t constRef =
        type_t::createPrefix(type_t::createPrefix(intType, TypeKind::CONST, at), TypeKind::REF, at);
    // An empty effect record, so nothing beyond k and its argument can appear in the sets.
    function_effects_t pure;
    const symbol_t k = frame.addSymbol("k", type_t::createFunction(intType, {constRef}, {"p"}, at), &pure);
    pure.uid = k;
    const expression_t kx = call(k, {id(x)});
    // No symbol is written, and that agrees with the rule that a side effect goes with a non-empty
    // written set.
    EXPECT_EQ("", written(kx));
    EXPECT_FALSE(kx.hasSideEffect());
    EXPECT_EQ("k,x", read(kx));
}

TEST_F(Analysis, CalleesWithoutARecordContributeOnlyTheirArguments)
{
    // No effect record is passed, so fp has f's function type but no record; v has a record but an
    // int type.
    const symbol_t parameter = frame.addSymbol("fp", f.getType());  // no user data
    const symbol_t notAFunction = frame.addSymbol("v", intType, &effects);
    const expression_t viaParameter = call(parameter, {id(a), unary(PRE_INCREMENT, id(i))});
    // Only the pre-increment inside the arguments writes. g and h never appear, and a is not
    // counted as written even though fp's first parameter is a ref.
    EXPECT_EQ("i", written(viaParameter));
    EXPECT_EQ("a,fp,i", read(viaParameter));
    const expression_t viaVariable = call(notAFunction, {id(a), unary(PRE_INCREMENT, id(i))});
    EXPECT_EQ("i", written(viaVariable));
    EXPECT_EQ("a,i,v", read(viaVariable));
}

TEST_F(Analysis, TestsAgainstASetLeaveItUntouched)
{
    const expression_t e = binary(ASSIGN, binary(ARRAY, id(a), id(i)), id(y));
    // y is read on the right-hand side but is neither written nor designated by e.
    std::set<symbol_t> set{y};
    EXPECT_TRUE(e.dependsOn(set));
    EXPECT_FALSE(e.changesAny(set));
    EXPECT_FALSE(e.designatesAny(set));
    set = {a};
    EXPECT_TRUE(e.changesAny(set));
    EXPECT_TRUE(e.designatesAny(set));
    // The tests must not add collected symbols to the caller's set: it still holds only a.
    EXPECT_EQ(1u, set.size());
    // Braced sets are passed as temporaries: h comes from f's depends record, and b is written
    // through the ref parameter.
    EXPECT_TRUE(call(f, {id(b), nat(0)}).dependsOn({h}));
    EXPECT_TRUE(call(f, {id(b), nat(0)}).changesAny({b, g}));
}

TEST_F(Analysis, StructuralEquality)
{
    const expression_t x1 = binary(PLUS, id(x), nat(1));
    EXPECT_TRUE(x1.equal(binary(PLUS, id(x), nat(1))));
    EXPECT_FALSE(x1.equal(binary(PLUS, id(x), nat(2))));
    EXPECT_FALSE(x1.equal(binary(PLUS, id(y), nat(1))));
    EXPECT_FALSE(x1.equal(binary(MINUS, id(x), nat(1))));
    EXPECT_FALSE(x1.equal(expression_t()));
    EXPECT_FALSE(expression_t().equal(x1));
    EXPECT_TRUE(expression_t().equal(expression_t()));

    const expression_t typed =
        expression_t::createBinary(PLUS, id(x), expression_t::createConstant(1, source_range_t(7, 8)),
                                   source_range_t(5, 9), type_t::makeLeaf(TypeKind::BOOL));
    // Only kinds, values, symbols and sub-expressions are compared. Here the constant and the sum
    // have other ranges and the sum is typed bool, yet equal holds.
    EXPECT_TRUE(x1.equal(typed));  // types and source ranges are not compared
    // For syncs the stored direction is compared, so a send and a receive on x differ.
    EXPECT_FALSE(expression_t::createSync(id(x), 1, at).equal(expression_t::createSync(id(x), 0, at)));
}

TEST_F(Analysis, CloneCopiesOneLevel)
{
    const expression_t original = binary(PLUS, id(x), binary(MULT, id(y), nat(2)));
    // The type is set on the shared child before cloning, so the clone and the original see the
    // same child node.
    original.get(1).setType(intType);
    expression_t copy = original.clone();
    // == compares node identity: the clone is a new top node, but its children are the original
    // child objects.
    EXPECT_FALSE(copy == original);
    EXPECT_TRUE(copy.get(1) == original.get(1));
    EXPECT_TRUE(copy.equal(original));
    EXPECT_EQ(original.getPosition(), copy.getPosition());
    // Replacing a slot in the copy leaves the original's slot untouched, as the two toString
    // checks show.
    copy[0] = nat(4);
    EXPECT_EQ("x + y * 2", original.toString());
    EXPECT_EQ("4 + y * 2", copy.toString());

    const expression_t leaf = id(x);
    EXPECT_TRUE(leaf.clone().equal(leaf));
    EXPECT_FALSE(leaf.clone() == leaf);
}

TEST_F(Analysis, SubstitutionCopiesInnerNodesAndSharesLeaves)
{
    const expression_t yLeaf = id(y);
    const expression_t three = nat(3);
    const expression_t sum = binary(PLUS, id(x), yLeaf);
    // Each identifier of x is replaced by the given expression object itself, so result.get(0) ==
    // three holds below.
    const expression_t result = sum.subst(x, three);
    EXPECT_EQ("3 + y", result.toString());
    EXPECT_EQ("x + y", sum.toString());
    EXPECT_FALSE(result == sum);
    EXPECT_TRUE(result.get(0) == three);
    EXPECT_TRUE(result.get(1) == yLeaf);

    // Inner nodes are copied even where nothing below them changes.
    const expression_t nested = binary(MULT, binary(MINUS, yLeaf, nat(1)), id(x));
    const expression_t replaced = nested.subst(x, three);
    EXPECT_EQ("(y - 1) * 3", replaced.toString());
    EXPECT_FALSE(replaced.get(0) == nested.get(0));
    // The MINUS node is new, while its y leaf is still the original object.
    EXPECT_TRUE(replaced.get(0).get(0) == yLeaf);

    // Leaves and empty lists are returned themselves.
    for (const expression_t& e :
         {three, yLeaf, expression_t::createDeadlock(at), expression_t::createNary(LIST, {}, at)}) {
        // Leaves and empty lists come back as the same object, even when they hold no x.
        EXPECT_TRUE(e.subst(x, nat(9)) == e);
    }
    // Substituting into the empty expression gives an empty expression.
    EXPECT_TRUE(expression_t().subst(x, three).empty());

    const expression_t list = expression_t::createNary(LIST, {id(x), yLeaf}, at);
    EXPECT_EQ("{ 3, y }", list.subst(x, three).toString());
}
