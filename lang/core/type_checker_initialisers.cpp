// Matching of variable initialisers against declared types.

#include "lang/core/type_checker.h"

#include <vector>

namespace VELK {
namespace {
bool isList(const expression_t& e) { return e.getKind() == ExprKind::LIST; }

// The field name written before element k of a list, or the empty string.
std::string designatorOf(const expression_t& list, int k)
{
    // Gives the label written before element k, taken from the list's struct type; a negative k
    // becomes a large unsigned index and so also yields the empty string.
    const type_t type = list.getType();
    const uint32_t index = static_cast<uint32_t>(k);
    if (type.getKind() != TypeKind::STRUCT || index >= type.size()) {
        return std::string();
    }
    return type.getSubEntry(index).label;
}

expression_t listOf(const std::vector<expression_t>& elements, const expression_t& given, const type_t& type)
{
    return expression_t::createNary(ExprKind::LIST, elements, given.getPosition(), type);
}
}

// Checks init against declared recursively: a value that is already assignment compatible is
// returned unchanged, and list initialisers are rebuilt element by element.
expression_t TypeChecker::checkInitialiser(const type_t& declared, const expression_t& init)
{
    if (areAssignmentCompatible(declared, init.getType())) {
        return init;
    }
    if (declared.isKind(TypeKind::ARRAY) && isList(init)) {
        return checkArrayInitialiser(declared, init);
    }
    // A non-list initialiser for a struct reaches here with zero entries and so reports an
    // incomplete initialiser unless the struct has no fields.
    if (declared.isKind(TypeKind::STRUCT) || isList(init)) {
        return checkRecordInitialiser(declared, init);
    }
    handleError(init, "Invalid initialiser");
    return init;
}

expression_t TypeChecker::checkArrayInitialiser(const type_t& declared, const expression_t& init)
{
    const type_t element = declared.subType();
    std::vector<expression_t> result(static_cast<size_t>(init.getSize()));
    for (int i = 0; i < init.getSize(); ++i) {
        // A field name is reported but the element is still checked against the element type.
        if (!designatorOf(init, i).empty()) {
            handleError(init.get(i), "Field name not allowed in array initialiser");
        }
        result[static_cast<size_t>(i)] = checkInitialiser(element, init.get(i));
    }
    return listOf(result, init, declared);
}

expression_t TypeChecker::checkRecordInitialiser(const type_t& declared, const expression_t& init)
{
    const int fields = static_cast<int>(declared.getFieldCount());
    std::vector<expression_t> result(static_cast<size_t>(fields));
    const int entries = isList(init) ? init.getSize() : 0;
    // j is the positional cursor; a designator moves it to that field, and following unlabelled
    // entries continue after it. For fields a, b, c, the entries b: 1 and then 2 fill b and c, and
    // a stays empty.
    for (int k = 0, j = 0; k < entries; ++k, ++j) {
        const expression_t element = init.get(k);
        const std::string designator = designatorOf(init, k);
        if (!designator.empty()) {
            j = declared.findField(designator);
            if (j < 0) {
                handleError(element, "Unknown field");
                break;
            }
        }
        // For fields a, b, c, the entries c: 1 and then 2 put the second entry at j = 3, which is
        // past the last field.
        if (j >= fields) {
            handleError(element, "Excess elements in intialiser");
            break;
        }
        expression_t& slot = result[static_cast<size_t>(j)];
        // An empty slot means no earlier entry filled this field, so a repeated designator is
        // caught here.
        if (slot.empty()) {
            slot = checkInitialiser(declared.subTypeAt(static_cast<uint32_t>(j)), element);
        } else {
            handleError(element, "Multiple initialisers for field");
        }
    }
    // Only one incomplete error is reported, however many fields stay empty.
    for (const expression_t& slot : result) {
        if (slot.empty()) {
            handleError(init, "Incomplete initialiser");
            break;
        }
    }
    return listOf(result, init, declared);
}
}  // namespace VELK
