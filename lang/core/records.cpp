#include "lang/core/records.h"

#include "lang/core/statement.h"

namespace VELK {
function_t::~function_t() { delete body; }

bool declarations_t::addFunction(const type_t& type, const std::string& name, function_t*& out)
{
    const bool fresh = frame.getIndexOf(name) == -1;
    functions.emplace_back();
    function_t& function = functions.back();
    // The symbol's data is read as the effects part by expression analysis.
    function.uid = frame.addSymbol(name, type, static_cast<function_effects_t*>(&function));
    out = &function;
    return fresh;
}
}  // namespace VELK
