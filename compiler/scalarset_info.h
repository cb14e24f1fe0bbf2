// The record of how a compiled model's data and processes are indexed by scalarset values.
#ifndef QUORVA_COMPILER_SCALARSET_INFO_H
#define QUORVA_COMPILER_SCALARSET_INFO_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lang/core/type.h"

class Compiler;
class Variable;

/// Filled by the compiler while declarations and processes are compiled, read later by the
/// symmetry reduction. The compiler calls enterArray/leaveArray and pushIndex/popIndex in
/// properly nested pairs around what it creates for each array element or process expansion.
///
/// A scalarset is identified by the labels on its type's wrapper chain ("#scalarsetN", with
/// "T::" or "P::" in front inside a template or process), which make each declaration unique.
class ScalarsetInfo
{
public:
    /// What was created for one element of a scalarset, in order of creation.
    struct Members
    {
        std::vector<int32_t> clocks;           ///< clock numbers
        std::vector<Variable*> variables;      ///< integer state variables
        std::vector<Variable*> metaVariables;  ///< meta variables
        std::vector<int32_t> locations;        ///< process numbers (slots of the location vector)
    };

    /// Everything recorded for one scalarset.
    struct Scalarset
    {
        std::string name;                      ///< the labels that identify it
        std::map<int32_t, Members> elements;   ///< by element index, merged from every array level
        std::vector<Variable*> variables;      ///< state variables whose values are of this scalarset
        std::vector<Variable*> metaVariables;  ///< meta variables whose values are of this scalarset
    };

    /// Nothing recorded; keeps owner (not held: the record is a member of its Compiler).
    explicit ScalarsetInfo(Compiler* owner) : owner(owner) {}
    ScalarsetInfo(const ScalarsetInfo&) = delete;
    ScalarsetInfo& operator=(const ScalarsetInfo&) = delete;

    /// True when no scalarset was recorded.
    bool isEmpty() const { return scalarsets.empty(); }

    /// Opens an array level; when indexType is a scalarset the level stands for it.
    void enterArray(const VELK::type_t& indexType);
    /// Sets the current element of the innermost open level.
    void pushIndex(int32_t index);
    /// Clears the current element of the innermost open level.
    void popIndex();
    /// Closes the innermost level and merges what its elements got into its scalarset's
    /// element records. Bug when no level is open.
    void leaveArray();

    /// Records the clock for every open element.
    void addClock(int32_t clock);
    /// Records an integer state variable for the scalarset of its own type (when it is one) and
    /// for every open element.
    void addVariable(const VELK::type_t& type, Variable* variable);
    /// The same for a meta variable.
    void addMetaVariable(const VELK::type_t& type, Variable* variable);
    /// Records the process's slot in the location vector for every open element.
    void addLocation(int32_t process);

    /// The recorded scalarsets, in order of first appearance.
    const std::vector<Scalarset>& getScalarsets() const { return scalarsets; }

private:
    static constexpr int32_t none = -1;

    /// One open array level: its scalarset (none for other index types), its current element
    /// (none between elements) and what its elements got so far.
    struct Level
    {
        int32_t scalarset;
        int32_t current;
        std::map<int32_t, Members> elements;
    };

    /// The position of type's scalarset in scalarsets, added when new; none when type is no
    /// scalarset.
    int32_t scalarsetOf(const VELK::type_t& type);
    /// Applies add to the members of the current element of every open scalarset level. Other
    /// levels keep nothing: what they would keep is dropped when they close.
    template <typename Add>
    void forOpenElements(Add add);
    /// The innermost open level; Bug naming operation when none is open.
    Level& innermost(const char* operation);

    Compiler* owner;
    std::vector<Scalarset> scalarsets;
    std::vector<Level> levels;
};

#endif
