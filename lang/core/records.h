#ifndef QUORVA_LANG_CORE_RECORDS_H
#define QUORVA_LANG_CORE_RECORDS_H

// The records of a parsed model. Records are plain structures that live in node-based lists
// (std::list), so they never move while the model lives: symbols, edges, instances and the
// readers' builders keep pointers into them.

#include "lang/core/expression.h"
#include "lang/core/symbols.h"
#include "lang/core/type.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace VELK {
class BlockStatement;
struct template_t;

/// A declared variable or constant; the data of its symbol points back at the record.
struct variable_t
{
    symbol_t uid;       ///< the variable's symbol
    expression_t init;  ///< the initialiser; empty when none was given
};

/// A declared function; the data of its symbol points at the record (read through the
/// function_effects_t base by expression analysis). The record owns its body, so it is
/// neither copied nor moved.
struct function_t : public function_effects_t
{
    std::list<variable_t> variables;  ///< local variables, in declaration order
    BlockStatement* body{nullptr};    ///< owned; its frame holds the parameters first

    /// An empty function without body.
    function_t() = default;
    /// Deletes the body.
    ~function_t();
    function_t(const function_t&) = delete;
    function_t& operator=(const function_t&) = delete;
};

/// A progress measure with the guard under which it applies (empty when none).
struct progress_t
{
    expression_t guard;    ///< empty when the declaration has no guard
    expression_t measure;  ///< the measure expression
};

/// A block of declarations: the global ones, those of a template, or those of a statement
/// block. Holds records, so it is not copied.
struct declarations_t
{
    frame_t frame;                    ///< every name of the block is a symbol of this frame
    std::list<variable_t> variables;  ///< in declaration order
    std::list<function_t> functions;  ///< in declaration order
    std::list<progress_t> progress;   ///< in declaration order

    /// An empty block with a null frame.
    declarations_t() = default;
    declarations_t(const declarations_t&) = delete;
    declarations_t& operator=(const declarations_t&) = delete;

    /// Appends an empty function, points out at it and declares name in frame (requires a
    ///  frame). Returns false when the frame already had the name; the function is added
    ///  all the same.
    bool addFunction(const type_t& type, const std::string& name, function_t*& out);
};

/// An instantiation of a template (partial or complete), also used for the processes of the
/// system line. A process is a copy of an instance record.
struct instance_t
{
    symbol_t uid;                              ///< its symbol in the global frame
    frame_t parameters;                        ///< the free parameters first, then those of the base
    std::map<symbol_t, expression_t> mapping;  ///< every bound parameter with its argument
    int32_t arguments{0};                      ///< number of arguments given here (0 for a template)
    int32_t unbound{0};                        ///< number of free parameters
    template_t* templ{nullptr};                ///< root of the chain of instantiations; not owned
    std::set<symbol_t> arrayDependencies;      ///< symbols that array bounds depend on
};

/// A location of a template.
struct location_t
{
    symbol_t uid;            ///< its symbol in the template's frame
    expression_t invariant;  ///< empty when none was given
    expression_t costRate;   ///< rate of the cost variable, split off by the type checker
    std::list<std::pair<expression_t, expression_t>> rates;  ///< (clock, rate) pairs
    int32_t locNr{0};                                        ///< position in the template's locations, from 0
};

/// An edge of a template.
struct edge_t
{
    int32_t nr{0};             ///< position in the template's edges, from 0
    bool controllable{false};  ///< as the reader gives it
    location_t* src{nullptr};  ///< source location of the same template; not owned
    location_t* dst{nullptr};  ///< target location of the same template; not owned
    frame_t select;            ///< the select variables; null until the reader sets it
    expression_t guard;        ///< the guard
    expression_t assign;       ///< the update
    expression_t sync;         ///< the synchronisation; empty when none
};

/// A template: an instance part (its own instantiation, all parameters free) followed by its
/// local declarations, whose frame holds the parameters, then the local names and locations.
struct template_t : public instance_t, public declarations_t
{
    symbol_t initialLocation;         ///< null until the reader sets it
    std::list<location_t> locations;  ///< in declaration order
    std::list<edge_t> edges;          ///< in declaration order
};

/// One channel-priority declaration: a head and the channels that follow it.
struct chan_priority_t
{
    /// A following channel: ',' for the same level as the one before, '<' for the next.
    using entry = std::pair<char, expression_t>;

    expression_t head;      ///< the first channel; empty stands for the keyword default
    std::list<entry> tail;  ///< the following channels, in order
};
}  // namespace VELK

#endif  // QUORVA_LANG_CORE_RECORDS_H
