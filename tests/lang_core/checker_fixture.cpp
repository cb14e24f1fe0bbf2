/*
 * Builds expression and type nodes for checker tests, placing each one at its own one-point source
 * range taken from a running counter and recording it under that range. Expressions are recorded
 * as the node itself, and types under a name the caller gives. describe looks a diagnostic's start
 * and end up in those two maps and otherwise shows the bare range. errors, warnings and
 * diagnostics read the system's lists through describe, so only nodes made through this factory
 * are shown by their text or name.
 */
#include "checker_fixture.h"

using VELK::expression_t;
using VELK::source_range_t;
using VELK::symbol_t;
using VELK::type_t;

namespace checkerfixture {
CheckerModel::CheckerModel() : builder(system) {}

// Positions start at next's initial value 1 and go up by one per node, so the first node sits at
// [1,1] and the second at [2,2]; factory nodes never share a range, which keeps the map keys
// unique.
source_range_t CheckerModel::fresh()
{
    const int position = next++;
    return source_range_t(position, position);
}

expression_t CheckerModel::placed(const expression_t& e)
{
    const source_range_t& range = e.getPosition();
    // Keyed by (start, end) so that describe can find the node from a diagnostic's range alone;
    // the node itself is returned so calls can nest.
    expressions[{range.start, range.end}] = e;
    return e;
}

type_t CheckerModel::placed(const type_t& t, const std::string& name)
{
    const source_range_t& range = t.getPosition();
    // Only the name is kept for a type, so diagnostics show a type node by the label the test
    // chose rather than by its printed form.
    types[{range.start, range.end}] = name;
    return t;
}

expression_t CheckerModel::id(const symbol_t& symbol)
{
    return placed(expression_t::createIdentifier(symbol, fresh()));
}

expression_t CheckerModel::num(int value) { return placed(expression_t::createConstant(value, fresh())); }

expression_t CheckerModel::unary(int kind, const expression_t& a)
{
    return placed(expression_t::createUnary(kind, a, fresh()));
}

expression_t CheckerModel::binary(int kind, const expression_t& a, const expression_t& b)
{
    return placed(expression_t::createBinary(kind, a, b, fresh()));
}

expression_t CheckerModel::ternary(int kind, const expression_t& a, const expression_t& b,
                                   const expression_t& c)
{
    return placed(expression_t::createTernary(kind, a, b, c, fresh()));
}

expression_t CheckerModel::list(const std::vector<std::pair<std::string, expression_t>>& elements)
{
    std::vector<expression_t> subs;
    std::vector<type_t> fieldTypes;
    std::vector<std::string> designators;
    for (const auto& element : elements) {
        designators.push_back(element.first);
        subs.push_back(element.second);
        fieldTypes.push_back(element.second.getType());
    }
    // Field types come from each element's own type, so elements should already be typed;
    // positional elements add an empty designator, e.g. {("x", a), ("", b)} gives a record
    // labelled "x" and "".
    const type_t type = type_t::createRecord(fieldTypes, designators);
    return placed(expression_t::createNary(VELK::ExprKind::LIST, subs, fresh(), type));
}

expression_t CheckerModel::call(const symbol_t& function, const std::vector<expression_t>& arguments)
{
    // The callee identifier is sub-expression 0 and the arguments follow it, the same layout the
    // analysis tests build for CALL nodes.
    std::vector<expression_t> subs{id(function)};
    subs.insert(subs.end(), arguments.begin(), arguments.end());
    return placed(expression_t::createNary(VELK::ExprKind::CALL, subs, fresh(), function.getType()[0]));
}

expression_t CheckerModel::sync(const expression_t& channel, int direction)
{
    return placed(expression_t::createSync(channel, direction, fresh()));
}

type_t CheckerModel::leaf(int kind, const std::string& name)
{
    return placed(type_t::makeLeaf(kind, fresh()), name);
}

type_t CheckerModel::prefix(int kind, const type_t& type, const std::string& name)
{
    return placed(type_t::createPrefix(type, kind, fresh()), name);
}

type_t CheckerModel::range(const type_t& type, const expression_t& lower, const expression_t& upper,
                           const std::string& name)
{
    return placed(type_t::createRange(type, lower, upper, fresh()), name);
}

type_t CheckerModel::array(const type_t& element, const type_t& size, const std::string& name)
{
    return placed(type_t::createArray(element, size, fresh()), name);
}

std::string CheckerModel::describe(const VELK::error_t& diagnostic) const
{
    const std::pair<int, int> range{diagnostic.start, diagnostic.end};
    // This is the fallback when the range matches no factory node, e.g. "[3,5]" for a diagnostic
    // whose start and end come from different nodes.
    std::string node = "[" + std::to_string(range.first) + "," + std::to_string(range.second) + "]";
    const auto expression = expressions.find(range);
    const auto type = types.find(range);
    // Expressions are looked up before types, although fresh ranges keep the two maps disjoint for
    // factory-made nodes.
    if (expression != expressions.end()) {
        node = expression->second.toString();
    } else if (type != types.end()) {
        node = type->second;
    }
    return diagnostic.message + " @ " + node;
}

std::vector<std::string> CheckerModel::errors() const
{
    std::vector<std::string> result;
    for (const VELK::error_t& error : system.getErrors()) {
        result.push_back(describe(error));
    }
    return result;
}

std::vector<std::string> CheckerModel::warnings() const
{
    std::vector<std::string> result;
    for (const VELK::error_t& warning : system.getWarnings()) {
        result.push_back(describe(warning));
    }
    return result;
}

std::vector<std::string> CheckerModel::diagnostics() const
{
    // Errors come first, then warnings with a "warning: " prefix, so a test can compare one
    // ordered list.
    std::vector<std::string> result = errors();
    for (const std::string& warning : warnings()) {
        result.push_back("warning: " + warning);
    }
    return result;
}
}  // namespace checkerfixture
