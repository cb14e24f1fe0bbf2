/*
 * Supplies helpers that assemble a TimedAutomataSystem in code, without parsing any text. Free
 * functions build types and expressions with no source text. ModelBuilder forwards declarations of
 * globals, templates, locations, edges, instances, processes and functions to the system.
 * FunctionBuilder keeps a stack of open BlockStatements with the function body at the bottom: open
 * pushes a block on a child frame, close pops it into the enclosing block, and the destructor
 * closes whatever is still open. ModelBuilder's constructor adds a position record so that
 * diagnostics can be recorded.
 */
#include "model_fixture.h"

#include <stdexcept>

using VELK::expression_t;
using VELK::frame_t;
using VELK::source_range_t;
using VELK::symbol_t;
using VELK::type_t;
namespace ExprKind = VELK::ExprKind;
namespace TypeKind = VELK::TypeKind;

namespace fixture {
source_range_t at(int start, int end) { return source_range_t(start, end); }

type_t intType() { return type_t::makeLeaf(TypeKind::INT); }
type_t boolType() { return type_t::makeLeaf(TypeKind::BOOL); }
type_t clockType() { return type_t::makeLeaf(TypeKind::CLOCK); }
type_t chanType() { return type_t::makeLeaf(TypeKind::CHANNEL); }
type_t voidType() { return type_t::makeLeaf(TypeKind::VOID); }

// For example, rangedInt(0, 3) gives an int type whose bounds are the constants 0 and 3.
type_t rangedInt(int lower, int upper) { return type_t::createRange(intType(), num(lower), num(upper)); }

type_t constOf(const type_t& type) { return type_t::createPrefix(type, TypeKind::CONST); }
type_t refOf(const type_t& type) { return type_t::createPrefix(type, TypeKind::REF); }

type_t arrayOf(const type_t& element, int size)
{
    // arrayOf(e, 4) takes its index type from rangedInt(0, 3).
    return type_t::createArray(element, rangedInt(0, size - 1));
}

expression_t num(int value) { return expression_t::createConstant(value, source_range_t()); }
expression_t id(const symbol_t& symbol) { return expression_t::createIdentifier(symbol, source_range_t()); }

expression_t binary(int kind, const expression_t& a, const expression_t& b, const source_range_t& position)
{
    return expression_t::createBinary(kind, a, b, position);
}

expression_t assign(const symbol_t& target, const expression_t& value)
{
    return binary(ExprKind::ASSIGN, id(target), value);
}

expression_t call(const symbol_t& function, const std::vector<expression_t>& arguments)
{
    // The callee identifier is sub-expression 0 and the arguments follow, so call(f, {x, y}) has
    // the subs [f, x, y].
    std::vector<expression_t> subs{id(function)};
    subs.insert(subs.end(), arguments.begin(), arguments.end());
    return expression_t::createNary(ExprKind::CALL, subs, source_range_t());
}

FunctionBuilder::FunctionBuilder(VELK::TimedAutomataSystem& system, VELK::declarations_t* block,
                                 const type_t& result, const std::string& name,
                                 const std::vector<Declared>& parameters)
    : system(system)
{
    // Parameter types and names go into parallel vectors for createFunction.
    std::vector<type_t> types;
    std::vector<std::string> names;
    for (const Declared& parameter : parameters) {
        types.push_back(parameter.first);
        names.push_back(parameter.second);
    }
    // Parameters are gathered first and then moved into the body's scope, as the readers do.
    frame_t gathered = frame_t::createFrame(block->frame);
    for (const Declared& parameter : parameters) {
        gathered.addSymbol(parameter.second, parameter.first);
    }
    // addFunction sets function through its reference argument. Its boolean answer is ignored, so
    // a duplicate name still yields a record to build on.
    block->addFunction(type_t::createFunction(result, types, names), name, function);
    // The body block is allocated here and handed to the function record.
    function->body = new VELK::BlockStatement(frame_t::createFrame(block->frame));
    // The parameters are moved in while the body frame is still empty, so they fill its first
    // slots and the body frame becomes their owner.
    gathered.moveTo(function->body->frame);
    // The body stays at the bottom of the stack, and close never pops it.
    blocks.push_back(function->body);
}

FunctionBuilder::~FunctionBuilder()
{
    // The loop stops at one block so the body is never closed. Each close pushes the innermost
    // open block into its parent, so unbalanced opens are closed in reverse order.
    while (blocks.size() > 1) {
        close();
    }
}

// The parameters occupy slots 0 and up of the body frame, so i below the parameter count selects a
// parameter; indexes past the end throw out_of_range.
symbol_t FunctionBuilder::parameter(uint32_t i) const { return function->body->frame[i]; }

symbol_t FunctionBuilder::local(const type_t& type, const std::string& name, const expression_t& init)
{
    // The variable is declared in the frame of the innermost open block and listed with the
    // function; its symbol is returned.
    return system.addVariableToFunction(function, current()->frame, type, name, init)->uid;
}

FunctionBuilder& FunctionBuilder::add(VELK::Statement* statement)
{
    // The block takes ownership of the statement.
    current()->pushStatement(statement);
    return *this;
}

FunctionBuilder& FunctionBuilder::open()
{
    // The new block's frame is a child of the current block's frame, and the new block becomes
    // current().
    blocks.push_back(new VELK::BlockStatement(frame_t::createFrame(current()->frame)));
    return *this;
}

FunctionBuilder& FunctionBuilder::close()
{
    // Only the body is left, so there is nothing nested to close.
    if (blocks.size() < 2) {
        throw std::logic_error("close without open");
    }
    VELK::BlockStatement* nested = blocks.back();
    blocks.pop_back();
    // After the pop, current() is the enclosing block, which takes in the closed one.
    current()->pushStatement(nested);
    return *this;
}

ModelBuilder::ModelBuilder(VELK::TimedAutomataSystem& system) : system(system)
{
    // Without a position record the system's addError and addWarning throw, so one record is added
    // up front.
    system.addPosition(0, 0, 1, "");
}

symbol_t ModelBuilder::global(const type_t& type, const std::string& name, const expression_t& init)
{
    return system.addVariable(&system.getGlobals(), type, name, init)->uid;
}

symbol_t ModelBuilder::lookup(const std::string& name) const
{
    symbol_t found;
    // The result of resolve is ignored; found stays an empty handle when the name is unknown.
    system.getGlobals().frame.resolve(name, found);
    return found;
}

VELK::template_t* ModelBuilder::templ(const std::string& name, const std::vector<Declared>& parameters)
{
    // The parameters go into a fresh frame under the global frame, which addTemplate receives.
    frame_t frame = frame_t::createFrame(system.getGlobals().frame);
    for (const Declared& parameter : parameters) {
        frame.addSymbol(parameter.second, parameter.first);
    }
    return system.addTemplate(name, frame);
}

symbol_t ModelBuilder::lookup(const VELK::template_t* templ, const std::string& name) const
{
    symbol_t found;
    templ->frame.resolve(name, found);
    return found;
}

symbol_t ModelBuilder::local(VELK::template_t* templ, const type_t& type, const std::string& name,
                             const expression_t& init)
{
    return system.addVariable(templ, type, name, init)->uid;
}

VELK::location_t* ModelBuilder::location(VELK::template_t* templ, const std::string& name,
                                         const expression_t& invariant)
{
    VELK::location_t* location = system.addLocation(templ, name, invariant);
    // Only the first location added to a template becomes its initial location.
    if (templ->initialLocation.empty()) {
        templ->initialLocation = location->uid;
    }
    return location;
}

VELK::edge_t* ModelBuilder::edge(VELK::template_t* templ, VELK::location_t* source, VELK::location_t* target,
                                 const expression_t& guard, const expression_t& update,
                                 const expression_t& sync)
{
    VELK::edge_t* edge = system.addEdge(templ, source->uid, target->uid, true);
    // Each edge gets its own empty select frame under the template frame.
    edge->select = frame_t::createFrame(templ->frame);
    // An empty guard or update is replaced by the constant 1.
    edge->guard = guard.empty() ? num(1) : guard;
    edge->assign = update.empty() ? num(1) : update;
    edge->sync = sync;
    return edge;
}

VELK::instance_t* ModelBuilder::instance(const std::string& name, VELK::instance_t& base,
                                         const std::vector<Declared>& freeParameters,
                                         const std::vector<expression_t>& arguments)
{
    // Free parameters get a frame under the globals, just as template parameters do.
    frame_t frame = frame_t::createFrame(system.getGlobals().frame);
    for (const Declared& parameter : freeParameters) {
        frame.addSymbol(parameter.second, parameter.first);
    }
    return system.addInstance(name, base, frame, arguments);
}

VELK::instance_t* ModelBuilder::process(VELK::instance_t& instance, int level)
{
    VELK::instance_t* process = system.addProcess(instance);
    // Priorities are keyed by the process name.
    system.setProcPriority(process->uid.getName(), level);
    return process;
}

FunctionBuilder ModelBuilder::function(VELK::declarations_t* block, const type_t& result,
                                       const std::string& name, const std::vector<Declared>& parameters)
{
    // A null block means the function is declared among the globals.
    return FunctionBuilder(system, block != nullptr ? block : &system.getGlobals(), result, name, parameters);
}
}  // namespace fixture
