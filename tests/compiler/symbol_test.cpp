// The compiler's symbol table: subtrees built from parsed models, resolution by model symbol,
// offsets set the way the variable creators set them, and the dump text.

#include "compiler/symbol.h"

#include "lang/core/records.h"
#include "lang/core/statement.h"
#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using VELK::symbol_t;
using VELK::type_t;
namespace TypeKind = VELK::TypeKind;

// Follows the first-child and next-sibling links, so names come out in creation order and
// duplicates, such as f's two a's, are kept.
std::vector<std::string> childNames(const Symbol* scope)
{
    std::vector<std::string> names;
    for (const Symbol* child = scope->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        names.push_back(child->getName());
    }
    return names;
}

// The first child of that name (names are not unique; tests use it where they are).
Symbol* childNamed(const Symbol* scope, const std::string& name)
{
    // Returns nullptr when no child has the name.
    for (Symbol* child = scope->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->getName() == name) return child;
    }
    return nullptr;
}

// Tests compare expressions through this text; an empty expression yields "", as the
// IntWithoutInitialiser case expects.
std::string text(const VELK::expression_t& expression) { return expression.toString(false); }

// Stands in for the variable creators: the node starts at the current number of variables,
// a leaf takes one, an array creates its elements one after the other through its element
// node (whose bounds the bounds evaluation has set), and the size is what was created.
void createVariables(Symbol* node, uint32_t& variables)
{
    // A node's offset is recorded before its children are created, so the node starts where its
    // first child starts.
    const uint32_t first = variables;
    node->setAbsoluteOffset(first);
    Symbol* child = node->getFirstChild();
    // The array test comes before the leaf test because an array's only child is its element node,
    // which is visited once per index rather than once.
    if (node->getType().isKind(TypeKind::ARRAY)) {
        // Bounds are inclusive; with the default 0 to 0 the element node is created exactly once.
        for (int32_t k = node->getLowerBound(); k <= node->getUpperBound(); ++k) {
            createVariables(child, variables);
        }
    } else if (child == nullptr) {
        ++variables;
    } else {
        // Struct fields are laid out in sibling order, each right after the previous one.
        for (; child != nullptr; child = child->getNextSibling()) createVariables(child, variables);
    }
    // For b with bounds 0..2 starting at 8, three leaves are created, so variables becomes 11 and
    // the size is 3.
    node->setSize(variables - first);
}

// A root scope over the global declarations of a parsed, type-checked model.
class SymbolTable : public ::testing::Test
{
protected:
    void load(const char* model)
    {
        // Errors are gathered before the assertion so that a failed parse shows them in the
        // failure message.
        const bool parsed = VELK::parseTextSystem(model, &system, true);
        std::string errors;
        for (const VELK::error_t& error : system.getErrors()) errors += error.message + "\n";
        // A fatal failure here only leaves load; callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop the test.
        ASSERT_TRUE(parsed) << errors;
        // Builds the root's children from the global frame that global() later resolves against.
        root->addFrame(system.getGlobals().frame);
    }

    symbol_t global(const std::string& name) const
    {
        // Resolves in the same frame the root was built from, so the result can be compared with
        // nodes' model symbols.
        symbol_t symbol;
        system.getGlobals().frame.resolve(name, symbol);
        return symbol;
    }

    VELK::TimedAutomataSystem system;
    // Declared after system so it is released first; its nodes keep records that point into
    // system's data.
    Counted<Symbol> root{new Symbol()};
};

const char* const layoutModel = "int a = 4; int b[3] = {1, 2, 3}; struct { int x; bool y[2]; } r;\n"
                                "process P() { state A; init A; }\n"
                                "system P;";

// Each laid-out global mirrors its type: arrays and structs get children, leaves do not.
TEST_F(SymbolTable, GlobalsMirrorTheirTypesWithIdsAndInitialisers)
{
    ASSERT_NO_FATAL_FAILURE(load(layoutModel));
    // The system's own clock comes first; the template P has no layout, the process P has.
    EXPECT_EQ(childNames(root.get()), (std::vector<std::string>{"t(0)", "a", "b", "r", "P"}));
    const VELK::frame_t& globals = system.getGlobals().frame;
    // A node's id is the symbol's index in the frame, and its record is the symbol's data.
    for (const char* name : {"a", "b", "r"}) {
        const Symbol* node = childNamed(root.get(), name);
        EXPECT_EQ(node->getId(), globals.getIndexOf(name)) << name;
        EXPECT_TRUE(node->getModelSymbol() == global(name)) << name;
        EXPECT_EQ(node->getRecord(), global(name).getData()) << name;
    }

    const Symbol* a = childNamed(root.get(), "a");
    EXPECT_TRUE(a->isInitialised());
    EXPECT_EQ(text(a->getExpression()), "4");
    EXPECT_FALSE(childNamed(root.get(), "t(0)")->isInitialised());  // a clock holds no integers

    const Symbol* b = childNamed(root.get(), "b");
    // An array has one unnamed element node that stands for every element.
    ASSERT_EQ(childNames(b), std::vector<std::string>{""});
    const Symbol* element = b->getFirstChild();
    EXPECT_TRUE(element->getType().isKind(TypeKind::INT));
    // The element node shares the array's record and initialiser but has no model symbol of its
    // own.
    EXPECT_EQ(element->getRecord(), b->getRecord());
    EXPECT_EQ(text(element->getExpression()), text(b->getExpression()));
    EXPECT_TRUE(element->getModelSymbol().empty());

    const Symbol* r = childNamed(root.get(), "r");
    ASSERT_EQ(childNames(r), (std::vector<std::string>{"x", "y"}));
    // Ids of struct fields are their positions, so 2 is past the last field of r.
    const Symbol* x = r->findChildById(0);
    const Symbol* y = r->findChildById(1);
    EXPECT_EQ(x->getName(), "x");
    EXPECT_EQ(y->getName(), "y");
    EXPECT_EQ(r->findChildById(2), nullptr);
    EXPECT_FALSE(x->isInitialised());  // fields carry no record of their own
    EXPECT_EQ(x->getRecord(), nullptr);
    ASSERT_EQ(childNames(y), std::vector<std::string>{""});
    EXPECT_TRUE(y->getFirstChild()->getType().isKind(TypeKind::BOOL));
}

// With n = 7: a takes 7, b takes 8 to 10, r starts at 11 with x at 11 and y at 12 and 13, which
// gives the sizes 3 and 3.
TEST_F(SymbolTable, CreatedVariablesLieAtConsecutiveAbsoluteOffsets)
{
    ASSERT_NO_FATAL_FAILURE(load(layoutModel));
    Symbol* a = childNamed(root.get(), "a");
    Symbol* b = childNamed(root.get(), "b");
    Symbol* r = childNamed(root.get(), "r");
    Symbol* y = childNamed(r, "y");
    // Bounds must be set before createVariables reads them; left at 0 to 0, b would take one slot.
    b->setBounds(0, 2);
    y->setBounds(0, 1);

    const uint32_t n = 7;  // variables created before a
    uint32_t variables = n;
    for (Symbol* node : {a, b, r}) createVariables(node, variables);

    EXPECT_EQ(a->absoluteOffset(), n);
    EXPECT_EQ(b->absoluteOffset(), n + 1);
    EXPECT_EQ(b->getSize(), 3u);
    EXPECT_EQ(r->absoluteOffset(), n + 4);
    EXPECT_EQ(r->getSize(), 3u);
    // getOffset is relative to the parent: y lies at 12, one past r's 11.
    EXPECT_EQ(childNamed(r, "x")->getOffset(), 0u);
    EXPECT_EQ(y->getOffset(), 1u);
    EXPECT_EQ(y->absoluteOffset(), n + 5);
    EXPECT_EQ(y->getSize(), 2u);
    // The element node keeps the offset of the last element created through it.
    EXPECT_EQ(b->getFirstChild()->getOffset(), 2u);
    EXPECT_EQ(b->getFirstChild()->absoluteOffset(), n + 3);
    // The root's offset is absolute.
    root->setAbsoluteOffset(3);
    EXPECT_EQ(root->getOffset(), 3u);
    // Absolute offsets add up the parents' relative offsets, so shifting the root by 3 moves a
    // from 7 to 10.
    EXPECT_EQ(a->absoluteOffset(), n + 3);
}

// Two blocks each declare an a, a loop declares i, and h has neither parameters nor result.
const char* const functionModel = "int g;\n"
                                  "int f(int n) {\n"
                                  "  { int a = 1; g = a; }\n"
                                  "  { int a = 2; g = a + n; }\n"
                                  "  for (i : int[0,2]) { g = g + i; }\n"
                                  "  return g;\n"
                                  "}\n"
                                  "void h() { }\n"
                                  "process P() { state A; init A; }\n"
                                  "system P;";

TEST_F(SymbolTable, FunctionHoldsResultParametersAndEveryBodyVariable)
{
    ASSERT_NO_FATAL_FAILURE(load(functionModel));
    const Symbol* f = childNamed(root.get(), "f");
    // Variables from nested blocks and the loop are flattened into the function's own children in
    // declaration order, after the result and the parameters.
    ASSERT_EQ(childNames(f), (std::vector<std::string>{"return value", "n", "a", "a", "i"}));
    const Symbol* result = f->getFirstChild();
    EXPECT_TRUE(result->getModelSymbol().empty());
    EXPECT_FALSE(result->isInitialised());
    const Symbol* n = childNamed(f, "n");
    // Parameter ids start at 0 within the parameter list.
    EXPECT_EQ(n->getId(), 0);
    EXPECT_EQ(n->getRecord(), nullptr);  // a parameter: flagged when the function is compiled
    EXPECT_FALSE(n->isParameter());

    // The two a's are told apart by their model symbols, never by name.
    auto* function = static_cast<VELK::function_t*>(static_cast<VELK::function_effects_t*>(f->getRecord()));
    std::vector<symbol_t> locals;
    for (const VELK::variable_t& variable : function->variables) {
        if (variable.uid.getName() == "a") locals.push_back(variable.uid);
    }
    ASSERT_EQ(locals.size(), 2u);
    const symbol_t first = locals[0];
    const symbol_t second = locals[1];
    // resolve matches the symbol itself, which is how two children with the same name still map to
    // different nodes.
    const Symbol* firstNode = f->resolve(first);
    const Symbol* secondNode = f->resolve(second);
    ASSERT_NE(firstNode, nullptr);
    ASSERT_NE(secondNode, nullptr);
    EXPECT_NE(firstNode, secondNode);
    EXPECT_EQ(firstNode->getName(), "a");
    EXPECT_EQ(text(firstNode->getExpression()), "1");
    EXPECT_EQ(text(secondNode->getExpression()), "2");

    const Symbol* i = childNamed(f, "i");
    // The loop variable keeps its model symbol, and its id 0 is its position in its own scope.
    EXPECT_FALSE(i->getModelSymbol().empty());
    EXPECT_EQ(i->getId(), 0);
    EXPECT_EQ(i->getRecord(), nullptr);

    // A void function still has its result node.
    const Symbol* h = childNamed(root.get(), "h");
    ASSERT_EQ(childNames(h), std::vector<std::string>{"return value"});
    EXPECT_TRUE(h->getFirstChild()->getType().isKind(TypeKind::VOID));
}

TEST_F(SymbolTable, ResolveSearchesEnclosingScopesByIdentity)
{
    ASSERT_NO_FATAL_FAILURE(load(functionModel));
    const Symbol* f = childNamed(root.get(), "f");
    const Symbol* g = childNamed(root.get(), "g");
    // resolve climbs from the asking node through its parents, so every depth inside f finds the
    // global g.
    EXPECT_EQ(root->resolve(global("g")), g);
    EXPECT_EQ(f->resolve(global("g")), g);
    EXPECT_EQ(f->getFirstChild()->resolve(global("g")), g);  // from any depth

    // A symbol of the same name that no node stands for, the template symbol (no layout),
    // a symbol of an inner scope asked from outside, and the empty symbol.
    VELK::frame_t elsewhere = VELK::frame_t::createFrame();
    // Same name and type as g but a different symbol; a null result shows that names play no part
    // in matching.
    const symbol_t stranger = elsewhere.addSymbol("g", type_t::makeLeaf(TypeKind::INT));
    const symbol_t templateP = system.getTemplates().front().uid;
    const symbol_t inner = childNamed(f, "i")->getModelSymbol();
    for (const Symbol* scope : std::vector<const Symbol*>{root.get(), f, f->getFirstChild()}) {
        EXPECT_EQ(scope->resolve(stranger), nullptr);
        EXPECT_EQ(scope->resolve(templateP), nullptr);
        EXPECT_EQ(scope->resolve(symbol_t()), nullptr);  // never the symbol-less result node
    }
    // resolve looks only outward, never into children, so i is invisible from the root.
    EXPECT_EQ(root->resolve(inner), nullptr);
}

TEST_F(SymbolTable, ReferenceParameterHasOneChildForTheReferencedObject)
{
    ASSERT_NO_FATAL_FAILURE(load("int[0,3] v;\n"
                                 "process R(int[0,3] &rr, const int &c) { int loc = 3; state B; init B; }\n"
                                 "Q = R(v, 5);\n"
                                 "system Q;"));
    // Q binds every parameter, so no level nodes sit between Q and its declarations.
    const Symbol* q = childNamed(root.get(), "Q");
    // No free parameters: the process is its own innermost level.
    ASSERT_EQ(childNames(q), (std::vector<std::string>{"rr", "c", "loc", "B"}));

    const Symbol* rr = childNamed(q, "rr");
    EXPECT_TRUE(rr->isReference());
    EXPECT_TRUE(rr->isParameter());
    EXPECT_TRUE(rr->isInitialised());
    EXPECT_EQ(text(rr->getExpression()), "v");
    // A reference gets one child, named like the parameter, for the referenced object, with the
    // reference prefix stripped from its type.
    ASSERT_EQ(childNames(rr), std::vector<std::string>{"rr"});
    const Symbol* referenced = rr->getFirstChild();
    EXPECT_FALSE(referenced->isReference());
    EXPECT_FALSE(referenced->getType().isKind(TypeKind::REF));
    // The referenced object keeps the range of the parameter's type, here int[0,3].
    EXPECT_EQ(text(referenced->getType().getRange().second), "3");
    EXPECT_TRUE(referenced->getModelSymbol().empty());

    const Symbol* c = childNamed(q, "c");
    // The constant reference is bound to the argument 5, and its referenced child is a constant
    // type.
    EXPECT_EQ(text(c->getExpression()), "5");
    EXPECT_EQ(c->getId(), 1);
    EXPECT_TRUE(c->getFirstChild()->getType().isConstant());

    const Symbol* loc = childNamed(q, "loc");
    EXPECT_FALSE(loc->isParameter());
    EXPECT_EQ(text(loc->getExpression()), "3");
    EXPECT_EQ(loc->getId(), 2);  // its position in the template's frame
    // A location's record is the template's location_t.
    const auto* location = static_cast<const VELK::location_t*>(childNamed(q, "B")->getRecord());
    EXPECT_EQ(location->uid.getName(), "B");
}

TEST_F(SymbolTable, FreeParametersExpandInAChainOfLevels)
{
    ASSERT_NO_FATAL_FAILURE(
        load("process P(const int[0,2] i, const int[1,3] j) { int loc; state A; init A; }\n"
             "system P;"));
    // P has two free parameters, so two levels hang under the process node, one per parameter.
    Symbol* process = childNamed(root.get(), "P");
    Symbol* first = process->getFirstChild();
    ASSERT_NE(first, nullptr);
    Symbol* innermost = first->getFirstChild();
    ASSERT_NE(innermost, nullptr);
    EXPECT_EQ(process->getNextSibling(), nullptr);
    // Levels copy the process's name, type and record, and each is the only child of its parent.
    for (const Symbol* level : {first, innermost}) {
        EXPECT_EQ(level->getName(), "P");
        EXPECT_TRUE(level->getType() == process->getType());
        EXPECT_EQ(level->getRecord(), process->getRecord());
        EXPECT_TRUE(level->getModelSymbol().empty());
        EXPECT_EQ(level->getNextSibling(), nullptr);
    }
    ASSERT_EQ(childNames(innermost), (std::vector<std::string>{"i", "j", "loc", "A"}));
    for (int32_t k : {0, 1}) {
        const Symbol* parameter = innermost->findChildById(k);
        EXPECT_TRUE(parameter->isParameter());
        EXPECT_TRUE(parameter->isInitialised());
        EXPECT_TRUE(parameter->getExpression().empty());  // free: no argument bound
    }

    // The bounds evaluation walks down one level per free parameter, in parameter order.
    Symbol* level = process;
    for (int32_t k : {0, 1}) {
        const auto range = innermost->findChildById(k)->getType().getRange();
        level->setBounds(range.first.getValue(), range.second.getValue());
        level = level->getFirstChild();
    }
    EXPECT_EQ(level, innermost);
    EXPECT_EQ(std::make_pair(process->getLowerBound(), process->getUpperBound()), std::make_pair(0, 2));
    EXPECT_EQ(std::make_pair(first->getLowerBound(), first->getUpperBound()), std::make_pair(1, 3));
    // The innermost node gets no bounds of its own and keeps the default 0 to 0.
    EXPECT_EQ(std::make_pair(innermost->getLowerBound(), innermost->getUpperBound()), std::make_pair(0, 0));
}

struct DeclarationCase
{
    const char* name;
    const char* declaration;
    bool laidOut;             // a node stands for the declared name
    const char* initialiser;  // its expression text, or null when not initialised
};

// Combines the loaded-model fixture with one DeclarationCase per instantiation.
class Declarations : public SymbolTable, public ::testing::WithParamInterface<DeclarationCase>
{};

TEST_P(Declarations, LeafKindsThroughPrefixesAndTheirInitialisers)
{
    const std::string model =
        std::string(GetParam().declaration) + "\nprocess P() { state A; init A; }\nsystem P;";
    ASSERT_NO_FATAL_FAILURE(load(model.c_str()));
    // The node is found through the model symbol of d, so the Typedef case checks that a typedef
    // gets no node.
    const Symbol* node = root->resolve(global("d"));
    ASSERT_EQ(node != nullptr, GetParam().laidOut);
    if (node == nullptr) return;
    // Every case declares a leaf, including through the const, meta, urgent and broadcast
    // prefixes, so no node has children.
    EXPECT_EQ(node->getFirstChild(), nullptr);
    EXPECT_EQ(node->isInitialised(), GetParam().initialiser != nullptr);
    if (GetParam().initialiser != nullptr) {
        EXPECT_EQ(text(node->getExpression()), GetParam().initialiser);
    }
}

// The name generator makes each case's name part of the test name, so the names must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    SymbolTable, Declarations,
    ::testing::Values(DeclarationCase{"Clock", "clock d;", true, nullptr},
                      DeclarationCase{"UrgentBroadcastChannel", "urgent broadcast chan d;", true, nullptr},
                      DeclarationCase{"ConstInt", "const int d = 2;", true, "2"},
                      DeclarationCase{"MetaBool", "meta bool d = true;", true, "1"},
                      DeclarationCase{"IntWithoutInitialiser", "int[0,3] d;", true, ""},
                      DeclarationCase{"Scalar", "typedef scalar[3] S; S d;", true, nullptr},
                      DeclarationCase{"Typedef", "typedef int[0,3] d;", false, nullptr}),
    [](const ::testing::TestParamInfo<DeclarationCase>& info) { return info.param.name; });

TEST(Symbol, VoidSymbolGetsANodeButNoIdOrModelSymbol)
{
    VELK::frame_t frame = VELK::frame_t::createFrame();
    frame.addSymbol("v", type_t::makeLeaf(TypeKind::VOID));
    frame.addSymbol("T", type_t::createTypedef("T", type_t::makeLeaf(TypeKind::INT)));
    // A typedef sits between v and k in the frame, so ids 0 and 2 below show that ids are frame
    // positions that count the typedef.
    const symbol_t k = frame.addSymbol("k", type_t::makeLeaf(TypeKind::INT));
    Counted<Symbol> scope(new Symbol());
    scope->addFrame(frame);

    // The void v gets a node but the typedef T does not.
    ASSERT_EQ(childNames(scope.get()), (std::vector<std::string>{"v", "k"}));
    const Symbol* v = scope->getFirstChild();
    EXPECT_EQ(v->getId(), 0);
    EXPECT_TRUE(v->getModelSymbol().empty());
    EXPECT_EQ(v->getParent(), scope.get());
    EXPECT_EQ(v->getNextSibling()->getId(), 2);
    EXPECT_TRUE(v->getNextSibling()->getModelSymbol() == k);
    // addTypedChild returns nullptr for a void type but still appends the child, as the next line
    // checks.
    EXPECT_EQ(scope->addTypedChild("w", type_t::makeLeaf(TypeKind::VOID), nullptr), nullptr);
    EXPECT_EQ(childNames(scope.get()).back(), "w");
}

TEST(Symbol, DumpWritesOneIndentedLinePerNode)
{
    Symbol root;
    Symbol* a = root.addTypedChild("a", type_t::makeLeaf(TypeKind::INT), nullptr);
    std::ostringstream out;
    root.dump("", out);
    // The root has no type, prints as unknown, and every depth adds four spaces.
    EXPECT_EQ(out.str(), "name: '', array: 0 to 0, size: 0, offset: 0, ref: 0, type: unknown\n"
                         "    name: 'a', array: 0 to 0, size: 0, offset: 0, ref: 0, type: (int)\n");

    // Bounds signed, size and offset unsigned, the prefix before the indentation.
    Symbol* ref =
        a->addTypedChild("r", type_t::createPrefix(type_t::makeLeaf(TypeKind::INT), TypeKind::REF), nullptr);
    // -2 prints as signed, while 4000000000 and 3000000000 exceed the int32 range and print
    // unsigned.
    ref->setBounds(-2, 5);
    ref->setSize(4000000000u);
    ref->setOffset(3000000000u);
    std::ostringstream nested;
    // The prefix starts every line, before the indentation, and depth counts from the dumped node.
    a->dump("> ", nested);
    EXPECT_EQ(
        nested.str(),
        "> name: 'a', array: 0 to 0, size: 0, offset: 0, ref: 0, type: (int)\n"
        ">     name: 'r', array: -2 to 5, size: 4000000000, offset: 3000000000, ref: 1, type: (ref (int))\n"
        ">         name: 'r', array: 0 to 0, size: 0, offset: 0, ref: 0, type: (int)\n");
}

TEST(Symbol, ReleasingALongListOfChildrenTakesNoDeepRecursion)
{
    Counted<Symbol> scope(new Symbol());
    // 200000 siblings: the test passes only if releasing the scope does not recurse once per
    // sibling and overflow the stack.
    for (int k = 0; k < 200000; ++k) scope->addChild("x", type_t());
    EXPECT_EQ(scope->getFirstChild()->getParent(), scope.get());
    // Dropping the last reference releases the whole list of children here.
    scope.reset();
}

}  // namespace
