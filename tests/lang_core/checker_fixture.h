#ifndef QUORVA_TESTS_LANG_CORE_CHECKER_FIXTURE_H
#define QUORVA_TESTS_LANG_CORE_CHECKER_FIXTURE_H

// A model for type-checker tests whose nodes each sit at a source range of their own, so that
// a diagnostic can be read back as its message and the text of the node it points at.

#include "lang/core/expression.h"
#include "lang/core/system.h"
#include "lang/core/type.h"

#include "model_fixture.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace checkerfixture {
/// A model with a node factory that places every node at a fresh source range.
class CheckerModel
{
public:
    /// An empty model with one source position record.
    CheckerModel();

    VELK::TimedAutomataSystem system;
    fixture::ModelBuilder builder;

    /// Expressions, each at a fresh source range.
    VELK::expression_t id(const VELK::symbol_t& symbol);
    VELK::expression_t num(int value);
    VELK::expression_t unary(int kind, const VELK::expression_t& a);
    VELK::expression_t binary(int kind, const VELK::expression_t& a, const VELK::expression_t& b);
    VELK::expression_t ternary(int kind, const VELK::expression_t& a, const VELK::expression_t& b,
                               const VELK::expression_t& c);
    /// A LIST of the elements, typed as the readers type it: a record whose labels are the
    ///  designators (empty for positional elements).
    VELK::expression_t list(const std::vector<std::pair<std::string, VELK::expression_t>>& elements);
    /// function(arguments...) typed with the function's return type.
    VELK::expression_t call(const VELK::symbol_t& function, const std::vector<VELK::expression_t>& arguments);
    /// A synchronisation on channel; direction 1 sends, 0 receives.
    VELK::expression_t sync(const VELK::expression_t& channel, int direction);

    /// Types, each at a fresh source range; name is how diagnostics show the node.
    VELK::type_t leaf(int kind, const std::string& name);
    VELK::type_t prefix(int kind, const VELK::type_t& type, const std::string& name);
    VELK::type_t range(const VELK::type_t& type, const VELK::expression_t& lower,
                       const VELK::expression_t& upper, const std::string& name);
    VELK::type_t array(const VELK::type_t& element, const VELK::type_t& size, const std::string& name);

    /// The errors as "message @ node".
    std::vector<std::string> errors() const;
    /// The warnings as "message @ node".
    std::vector<std::string> warnings() const;
    /// Errors, then warnings prefixed "warning: ".
    std::vector<std::string> diagnostics() const;

private:
    int next{1};
    std::map<std::pair<int, int>, VELK::expression_t> expressions;
    std::map<std::pair<int, int>, std::string> types;

    VELK::source_range_t fresh();
    VELK::expression_t placed(const VELK::expression_t& e);
    VELK::type_t placed(const VELK::type_t& t, const std::string& name);
    std::string describe(const VELK::error_t& diagnostic) const;
};
}  // namespace checkerfixture

#endif  // QUORVA_TESTS_LANG_CORE_CHECKER_FIXTURE_H
