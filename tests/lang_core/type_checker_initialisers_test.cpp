/*
 * Tests TypeChecker::checkInitialiser, which matches an already type-checked expression against a
 * declared type and returns the initialiser to store. Each case gives the declared type, the
 * expression and the expected stored text and errors. When the stored expression differs from the
 * given one, it must carry the declared type and keep the given expression's position. A second
 * set of cases feeds types to checkType and expects each error at the labelled node that caused
 * it.
 */
#include "lang/core/type_checker.h"

#include "checker_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace VELK;
using namespace fixture;
using checkerfixture::CheckerModel;

namespace {
using Elements = std::vector<std::pair<std::string, expression_t>>;

// A fresh two-int record with fields a and b, built on each call so each case gets its own value.
type_t pair() { return type_t::createRecord({intType(), intType()}, {"a", "b"}); }

struct InitialiserCase
{
    const char* name;
    std::function<type_t()> declared;
    std::function<expression_t(CheckerModel&)> given;
    const char* result;  // text of the initialiser to store
    std::vector<std::string> errors;
};

void PrintTo(const InitialiserCase& c, std::ostream* os) { *os << c.name; }

class Initialisers : public testing::TestWithParam<InitialiserCase>
{};

// The given expression is checked first so that checkInitialiser receives a typed expression; a
// failure there stops the case before matching.
TEST_P(Initialisers, AreMatchedAgainstTheDeclaredType)
{
    CheckerModel m;
    TypeChecker checker(&m.system);
    const expression_t given = GetParam().given(m);
    ASSERT_TRUE(checker.checkExpression(given));
    const type_t declared = GetParam().declared();
    const expression_t result = checker.checkInitialiser(declared, given);
    EXPECT_EQ(GetParam().result, result.toString());
    EXPECT_EQ(GetParam().errors, m.errors());
    // When the given expression is returned as is (for example "5" for a bool), the type and
    // position checks are skipped.
    if (!(result == given)) {
        EXPECT_TRUE(result.getType() == declared);
        EXPECT_EQ(given.getPosition(), result.getPosition());
    }
}

using M = CheckerModel&;
// Elements without a name fill fields in order, and named ones go to their field. A field left
// unset prints as an empty slot, e.g. "{ 1,  }", along with "Incomplete initialiser". An element
// past the last field is reported at that element and dropped. Arrays may be shorter than declared
// but reject field names while keeping the value. Nested lists are matched against the element or
// field type. A bool or clock keeps an integer as it is, while a channel reports it but still
// stores "1".
const InitialiserCase initialisers[] = {
    {"record in order",
     pair,
     [](M m) {
         return m.list({{"", m.num(1)}, {"", m.num(2)}});
     },
     "{ 1, 2 }",
     {}},
    {"record by field names",
     pair,
     [](M m) {
         return m.list({{"b", m.num(2)}, {"a", m.num(1)}});
     },
     "{ 1, 2 }",
     {}},
    {"record with a field missing",
     pair,
     [](M m) {
         return m.list({{"", m.num(1)}});
     },
     "{ 1,  }",
     {"Incomplete initialiser @ { 1 }"}},
    {"record with an element too many",
     pair,
     [](M m) {
         return m.list({{"", m.num(1)}, {"", m.num(2)}, {"", m.num(3)}});
     },
     "{ 1, 2 }",
     {"Excess elements in intialiser @ 3"}},
    {"record with an unknown field",
     pair,
     [](M m) {
         return m.list({{"c", m.num(1)}});
     },
     "{ ,  }",
     {"Unknown field @ 1", "Incomplete initialiser @ { 1 }"}},
    {"record with a field given twice",
     pair,
     [](M m) {
         // 1 fills a in order, so the later a:5 hits a field already set; 5 is reported and b
         // stays empty.
         return m.list({{"", m.num(1)}, {"a", m.num(5)}});
     },
     "{ 1,  }",
     {"Multiple initialisers for field @ 5", "Incomplete initialiser @ { 1, 5 }"}},
    {"positional after a named field",
     pair,
     [](M m) {
         // The named b moves the position past b, the last field, so the unnamed 3 falls beyond
         // the record and a stays unset.
         return m.list({{"b", m.num(2)}, {"", m.num(3)}});
     },
     "{ , 2 }",
     {"Excess elements in intialiser @ 3", "Incomplete initialiser @ { 2, 3 }"}},
    {"record from a plain value",
     pair,
     [](M m) { return m.num(5); },
     "{ ,  }",
     {"Incomplete initialiser @ 5"}},
    {"array shorter than declared",
     [] { return arrayOf(intType(), 3); },
     [](M m) {
         return m.list({{"", m.num(1)}, {"", m.num(2)}});
     },
     "{ 1, 2 }",
     {}},
    {"array with a field name",
     [] { return arrayOf(intType(), 3); },
     [](M m) {
         return m.list({{"", m.num(1)}, {"a", m.num(2)}});
     },
     "{ 1, 2 }",
     {"Field name not allowed in array initialiser @ 2"}},
    {"array of records",
     [] { return arrayOf(pair(), 2); },
     [](M m) {
         return m.list({{"", m.list({{"b", m.num(2)}, {"a", m.num(1)}})},
                        {"", m.list({{"", m.num(3)}, {"", m.num(4)}})}});
     },
     "{ { 1, 2 }, { 3, 4 } }",
     {}},
    {"record with an array field",
     [] {
         return type_t::createRecord({arrayOf(intType(), 2), intType()}, {"v", "w"});
     },
     [](M m) {
         return m.list({{"w", m.num(9)}, {"v", m.list({{"", m.num(1)}, {"", m.num(2)}})}});
     },
     "{ { 1, 2 }, 9 }",
     {}},
    {"bool from an integer", boolType, [](M m) { return m.num(5); }, "5", {}},
    {"clock from an integer", clockType, [](M m) { return m.num(0); }, "0", {}},
    {"channel from an integer", chanType, [](M m) { return m.num(1); }, "1", {"Invalid initialiser @ 1"}},
};
INSTANTIATE_TEST_SUITE_P(Initialisers, Initialisers, testing::ValuesIn(initialisers));

// make receives the model and the global int i, so bounds can read a variable.
struct DeclaredTypeCase
{
    const char* name;
    std::function<type_t(CheckerModel&, const symbol_t& variable)> make;
    std::vector<std::string> errors;
};

void PrintTo(const DeclaredTypeCase& c, std::ostream* os) { *os << c.name; }

class DeclaredTypes : public testing::TestWithParam<DeclaredTypeCase>
{};

// Errors are matched against the labelled node that caused them, e.g. "@ clock" for a clock inside
// a record.
TEST_P(DeclaredTypes, ReportAtTheOffendingNode)
{
    CheckerModel m;
    const symbol_t variable = m.builder.global(intType(), "i");
    TypeChecker checker(&m.system);
    checker.checkType(GetParam().make(m, variable), false);
    EXPECT_EQ(GetParam().errors, m.errors());
}

using V = const symbol_t&;
// const or meta is rejected on a clock, on a channel and on a clock field of a record. An array
// sized by a plain int reports its size before its element. A bound must be an integer and must be
// computable at compile time, and a comparison over i breaks both rules. urgent, committed and
// broadcast are each checked against where they may appear. References are refused for a cost but
// allowed for a const array, a clock and an urgent channel.
const DeclaredTypeCase declaredTypes[] = {
    {"const int", [](M m, V) { return m.prefix(TypeKind::CONST, intType(), "const"); }, {}},
    {"const clock",
     [](M m, V) { return m.prefix(TypeKind::CONST, m.leaf(TypeKind::CLOCK, "clock"), "const"); },
     {"This type cannot be declared const or meta @ clock"}},
    {"meta channel",
     [](M m, V) { return m.prefix(TypeKind::META, m.leaf(TypeKind::CHANNEL, "chan"), "meta"); },
     {"This type cannot be declared const or meta @ chan"}},
    {"record with a clock field",
     [](M m, V) {
         return type_t::createRecord({intType(), m.leaf(TypeKind::CLOCK, "clock")}, {"a", "b"});
     },
     {"This type cannot be declared const or meta @ clock"}},
    {"array sized by a plain int",
     [](M m, V) {
         return m.array(m.prefix(TypeKind::CONST, m.leaf(TypeKind::CLOCK, "clock"), "const"), intType(),
                        "array");
     },
     {"Invalid array size @ array", "This type cannot be declared const or meta @ clock"}},
    {"bound read from a variable",
     [](M m, V i) { return m.range(intType(), m.num(0), m.id(i), "range"); },
     {"Must be computable at compile time @ i"}},
    {"boolean bound",
     [](M m, V) { return m.range(intType(), m.num(0), m.binary(ExprKind::LT, m.num(1), m.num(2)), "range"); },
     {"Integer expected @ 1 < 2"}},
    {"boolean bound read from a variable",
     [](M m, V i) {
         return m.range(intType(), m.num(0), m.binary(ExprKind::LT, m.id(i), m.num(2)), "range");
     },
     {"Integer expected @ i < 2", "Must be computable at compile time @ i < 2"}},
    {"ill-typed bound",
     [](M m, V i) {
         // The bound 0 = i reports only that 0 is not a left-hand value; no compile-time error
         // follows for reading i.
         return m.range(intType(), m.binary(ExprKind::ASSIGN, m.num(0), m.id(i)), m.num(3), "range");
     },
     {"Left hand side value expected @ 0"}},
    {"range over a clock",
     [](M m, V) { return m.range(clockType(), m.num(0), m.num(3), "range"); },
     {"Range over this type not allowed @ range"}},
    {"urgent int",
     [](M m, V) { return m.prefix(TypeKind::URGENT, intType(), "urgent"); },
     {"Prefix only allowed for locations and channels @ urgent"}},
    {"committed channel",
     [](M m, V) { return m.prefix(TypeKind::COMMITTED, chanType(), "committed"); },
     {"Prefix only allowed for locations @ committed"}},
    {"broadcast int",
     [](M m, V) { return m.prefix(TypeKind::BROADCAST, intType(), "broadcast"); },
     {"Prefix only allowed for channels @ broadcast"}},
    {"urgent broadcast channel",
     [](M m, V) { return m.prefix(TypeKind::URGENT, m.prefix(TypeKind::BROADCAST, chanType(), "b"), "u"); },
     {}},
    {"reference to a cost",
     [](M m, V) { return m.prefix(TypeKind::REF, type_t::makeLeaf(TypeKind::COST), "ref"); },
     {"Reference to this type not allowed @ ref"}},
    {"constant reference to an array",
     [](M m, V) {
         return m.prefix(TypeKind::CONST, m.prefix(TypeKind::REF, arrayOf(intType(), 2), "ref"), "const");
     },
     {}},
    {"reference to a clock", [](M m, V) { return m.prefix(TypeKind::REF, clockType(), "ref"); }, {}},
    {"reference to an urgent channel",
     [](M m, V) {
         // createPrefix gives an unlabelled urgent channel, and a reference to it is accepted.
         return m.prefix(TypeKind::REF, type_t::createPrefix(chanType(), TypeKind::URGENT), "ref");
     },
     {}},
};
INSTANTIATE_TEST_SUITE_P(Declarations, DeclaredTypes, testing::ValuesIn(declaredTypes));
}  // namespace
