// Channel priorities: the model's channel priority declarations turned into the system's
// priority matrix, checked for consistency and, on request, for a total order.
#include <algorithm>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "base/start_up_switches.h"
#include "compiler/compiler.h"
#include "compiler/model_faults.h"
#include "lang/core/records.h"
#include "lang/core/system.h"
#include "runtime/channel_table.h"
#include "runtime/exceptions.h"
#include "runtime/system.h"

namespace {
/// The source range from the first to the last channel a declaration names; (0, -1) when it
/// names default only.
VELK::source_range_t rangeOf(const VELK::chan_priority_t& declaration)
{
    VELK::source_range_t range;
    const auto include = [&range](const VELK::expression_t& expression) {
        if (expression.empty()) return;
        const VELK::source_range_t& position = expression.getPosition();
        if (range.end < range.start) {
            range = position;
        } else {
            range.start = std::min(range.start, position.start);
            range.end = std::max(range.end, position.end);
        }
    };
    include(declaration.head);
    for (const VELK::chan_priority_t::entry& entry : declaration.tail) include(entry.second);
    return range;
}
}  // namespace

void Compiler::compilePriorities()
{
    const bool forceTotal = startUpSwitches().forceFullPriorityOrder;
    const std::list<VELK::chan_priority_t>& declarations = model->getChanPriorities();
    const int channels = ChannelTable::size();
    system->enablePriorities(channels);
    std::vector<bool> named(static_cast<size_t>(channels) + 1, false);

    // In g1 < g2 < g3 every channel of a group ranks above every channel of the group before.
    for (const VELK::chan_priority_t& declaration : declarations) {
        std::vector<int32_t> current;
        std::vector<int32_t> previous;
        // Too many priority classes are reported at the declaration that makes them.
        const VELK::source_range_t range = rangeOf(declaration);
        const auto relate = [&] { reportFaultsAt(range, [&] { system->addPriorities(current, previous); }); };
        collectChannels(declaration.head, current, named);
        for (const VELK::chan_priority_t::entry& entry : declaration.tail) {
            if (entry.first == '<') {
                relate();
                previous = std::move(current);
                current.clear();
            }
            collectChannels(entry.second, current, named);
        }
        relate();
    }

    if (forceTotal) {
        if (declarations.size() > 1) {
            throw CompileError(
                "QUORVA_FORCE_FULL_PRIORITY_ORDER defined: priority declaration must be on single line", 0,
                -1);
        }
        if (!named[0] && !declarations.empty()) {
            // Default goes directly below the head of the one declaration.
            std::vector<int32_t> head;
            collectChannels(declarations.front().head, head, named);
            system->addPriorities(head, {0});
            named[0] = true;
        }
    }
    if (named[0]) system->addDefaultPriorities(named);

    std::string message;
    if (!system->computePriorities(message)) throw CompileError(message, 0, -1);
    if (forceTotal && !system->getTotalPriorityOrder()) throw Bug("Priority-order not total");
}
