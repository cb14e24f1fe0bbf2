// The description of a compiled model's scalarsets: their sizes and what each element owns.
#ifndef QUORVA_COMPILER_SCALARSET_INFO_H
#define QUORVA_COMPILER_SCALARSET_INFO_H

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "lang/core/type.h"

class Compiler;
class Variable;

/// What the compiler created for one element of a scalarset, in order of creation, so that
/// the arrays of two elements of one scalarset correspond position by position.
struct ScalarsetElementInfo
{
    int32_t id = 0;                        ///< the element's number, 0 to size - 1
    std::vector<int32_t> locations;        ///< process numbers (slots of the location vector)
    std::vector<Variable*> variables;      ///< integer state variables
    std::vector<Variable*> metaVariables;  ///< meta variables
    std::vector<int32_t> clocks;           ///< clock numbers (zone dimensions)
};

/// One scalarset. Copies share the type handle and copy the arrays.
struct ScalarsetRecord
{
    int32_t size = 0;                            ///< number of elements
    VELK::type_t type;                           ///< the scalarset type
    std::vector<Variable*> data;                 ///< state variables whose values are elements
    std::vector<Variable*> metadata;             ///< meta variables whose values are elements
    std::vector<ScalarsetElementInfo> elements;  ///< size entries, by element number
};

/// Filled by the compiler while it compiles declarations and processes, read afterwards by
/// the symmetry reduction. Calling protocol: around every array declaration and every free
/// template parameter, enterArray (index type), then per index value pushIndex, compile the
/// element, popIndex, and finally leaveArray; addLocation, addClock, addVariable and
/// addMetaVariable right after the process, clock or variable is added to the system.
///
/// Two scalar types are the same scalarset when they carry the same generated labels: the
/// reader labels each scalar type declaration "#scalarsetN" (with "T::" in front inside
/// template T), while typedef names are only aliases and do not count.
class ScalarsetInfo
{
public:
    /// Nothing recorded; compiler (not held: the description is a member of it) evaluates the
    /// bounds of scalarset ranges.
    explicit ScalarsetInfo(Compiler* compiler) : compiler(compiler) {}
    ScalarsetInfo(const ScalarsetInfo&) = delete;
    ScalarsetInfo& operator=(const ScalarsetInfo&) = delete;

    /// True when no scalarset was recorded.
    bool isEmpty() const { return scalarsets.empty(); }

    /// Opens a dimension indexed by indexType; it collects for its scalarset when indexType is
    /// a scalar type, and for nothing otherwise.
    void enterArray(const VELK::type_t& indexType);
    /// Sets the index value of the innermost open dimension. Bug when it has one already.
    void pushIndex(int32_t value);
    /// Clears the index value of the innermost open dimension. Bug when it has none.
    void popIndex();
    /// Closes the innermost dimension: when it is indexed by a scalarset, what each index
    /// value collected is appended to that element's arrays. Bug when no dimension is open or
    /// an index value lies outside the scalarset.
    void leaveArray();

    /// Records process under the current index of every open dimension.
    void addLocation(int32_t process);
    /// Records clock under the current index of every open dimension.
    void addClock(int32_t clock);
    /// Records variable among the data of its type's scalarset (when type is a scalar type)
    /// and under the current index of every open dimension.
    void addVariable(const VELK::type_t& type, Variable* variable);
    /// The same for a meta variable (recorded among the metadata).
    void addMetaVariable(const VELK::type_t& type, Variable* variable);
    /// Whether an open dimension is indexed by a scalarset, so that every variable added now is
    /// recorded under one of its elements.
    bool collects() const;

    /// The record of scalar type type, made on first use with its size evaluated by the
    /// compiler. A type without generated labels gets a new record on every call.
    ScalarsetRecord* getScalarset(const VELK::type_t& type);

    /// The records in the order the scalarsets were found (records never move).
    const std::deque<ScalarsetRecord>& getScalarsets() const { return scalarsets; }

private:
    using ElementMap = std::map<int32_t, ScalarsetElementInfo>;

    /// Applies add to the entry of the current index of every open dimension indexed by a
    /// scalarset; the other dimensions would only collect what leaveArray discards.
    template <typename Add>
    void forOpenElements(Add add);
    /// Bug naming operation unless a dimension is open and its index value is set (indexed)
    /// or not set (!indexed); only the innermost dimension may be without one.
    void requireOpen(const char* operation, bool indexed) const;

    std::vector<int32_t> indexStack;
    std::vector<ScalarsetRecord*> scalarsetStack;
    std::vector<ElementMap> elementMaps;
    std::deque<ScalarsetRecord> scalarsets;
    std::vector<std::string> identities;  ///< per record, its generated labels; empty: unnamed
    Compiler* compiler;
};

#endif
