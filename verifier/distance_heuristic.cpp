// The closest-to-target heuristic: the distance analysis, the "#dist" updates and the DOT map.
#include "verifier/distance_heuristic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "pipeline/property_keys.h"
#include "runtime/channel_table.h"
#include "runtime/edge.h"
#include "runtime/exceptions.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"
#include "runtime/variable.h"

namespace {

// The unsigned default passes through the signed reader and back; each default in DistanceSettings
// fits in 31 bits, so it returns unchanged when the variable is unset.
uint32_t readWeight(const char* name, uint32_t fallback)
{
    return static_cast<uint32_t>(readDistanceSetting(name, static_cast<int32_t>(fallback)));
}

// A location stores its distance as a signed int. The cast turns the -1 of a location the analysis
// never reached into noDistance, so an unreached location compares larger than every reached one.
uint32_t distanceOf(const Location* location) { return static_cast<uint32_t>(location->getDistance()); }

// A linear search by process number. It gives nullptr when no process of the system has that
// number, and computeDistances then skips the location.
const Process* processOfNumber(const System& system, int number)
{
    for (const Counted<Process>& process : system.getProcesses()) {
        if (process->getNumber() == number) return process.get();
    }
    return nullptr;
}

/// Writes all of text to fd; false on a write error.
bool writeAll(int fd, const std::string& text)
{
    const char* at = text.data();
    size_t left = text.size();
    // A write may take fewer bytes than asked. The loop moves past what was taken and tries the
    // rest, and a call interrupted by a signal (EINTR) is simply repeated.
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// init ignores the result of writeDistanceMap, so this message on standard error is the only trace
// that the map was not written.
void noteMapFailure(const char* path, const char* reason)
{
    std::fprintf(stderr, "Cannot write the distance map to \"%s\": %s\n", path, reason);
}

}  // namespace

int32_t readDistanceSetting(const char* name, int32_t fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr) return fallback;
    // errno is cleared first because strtol sets it only on overflow; a stale ERANGE from an
    // earlier call would otherwise reject a good value.
    errno = 0;
    // Reading stops at the first character that is not a digit: "3km" is 3, text without
    // digits is 0. Only a number beyond 32 bits is refused.
    const long value = std::strtol(text, nullptr, 10);
    // Both tests are needed where long is wider than 32 bits: strtol then accepts 5000000000
    // without ERANGE, and only the range check refuses it.
    if (errno != ERANGE && value >= INT32_MIN && value <= INT32_MAX) return static_cast<int32_t>(value);
    // Ending the program here would end the server in the middle of a query: a faulty
    // setting only loses its tuning.
    std::fprintf(stderr, "Error reading \"%s\" variable: using the default %" PRId32 "\n", name, fallback);
    return fallback;
}

DistanceSettings distanceSettingsFromEnvironment()
{
    // A default-built DistanceSettings supplies every fallback, so the defaults are written only
    // once, in the header's member initialisers.
    const DistanceSettings defaults;
    DistanceSettings settings;
    settings.edgeWeight = readWeight("QUORVA_DIST_EDGE", defaults.edgeWeight);
    settings.processWeight = readWeight("QUORVA_DIST_PROC", defaults.processWeight);
    settings.processLocationWeight = readWeight("QUORVA_DIST_PROCL", defaults.processLocationWeight);
    settings.processEdgeWeight = readWeight("QUORVA_DIST_PROCE", defaults.processEdgeWeight);
    // Only the variable's presence matters: QUORVA_DIST_CLOCKS=0 also turns clock analysis on.
    settings.clocks = std::getenv("QUORVA_DIST_CLOCKS") != nullptr;
    settings.cost = readWeight("QUORVA_DIST_COST", defaults.cost);
    settings.costFactor = readWeight("QUORVA_DIST_XCOST", defaults.costFactor);
    // mapPath keeps the pointer that getenv returns; the text is not copied.
    settings.mapPath = std::getenv("QUORVA_DIST_MAP");
    return settings;
}

// One pass over every edge of every process builds the two reverse indexes the relaxation walks.
// writers maps a variable to the edges that change it, and channels maps a channel number to the
// edges that send on it.
DistanceAnalysis::DistanceAnalysis(System* model, const DistanceSettings& chosen)
    : settings(chosen), system(model)
{
    for (const Counted<Process>& process : system->getProcesses()) {
        for (const Counted<Edge>& edge : process->getEdges()) {
            // A clock guard's changed variables are indexed only with clocks on. For updates,
            // counts applies the same rule per variable, so a clock reset in an update is left out
            // unless clocks are analysed.
            if (settings.clocks && edge->getClockGuard()) {
                for (int index : edge->getClockGuard()->getChangedVariables())
                    writers[system->getVariable(static_cast<size_t>(index))].insert(edge.get());
            }
            if (edge->getUpdate()) {
                for (int index : edge->getUpdate()->getChangedVariables()) {
                    const Variable* variable = system->getVariable(static_cast<size_t>(index));
                    if (counts(variable)) writers[variable].insert(edge.get());
                }
            }
            // Sync values carry the channel with a sign. Positive values are indexed here as
            // sends, and addVisits negates a negative value to find the senders that a receiving
            // edge waits on.
            for (int value : edge->getSyncValues()) {
                if (value > 0) channels[value].insert(edge.get());
            }
        }
    }
}

bool DistanceAnalysis::counts(const Variable* variable) const
{
    // Non-clock variables always count; a clock variable counts only when QUORVA_DIST_CLOCKS is
    // set.
    return settings.clocks || dynamic_cast<const ClockVariable*>(variable) == nullptr;
}

uint32_t DistanceAnalysis::penalty(const Process& process) const
{
    // Entering a process costs a base weight plus its size. With weights 1, 2 (per edge) and 1
    // (per location), a process of 5 edges and 4 locations costs 1 + 10 + 4 = 15. Like all
    // distance arithmetic, the sum wraps.
    return settings.processWeight +
           settings.processEdgeWeight * static_cast<uint32_t>(process.getEdges().size()) +
           settings.processLocationWeight * static_cast<uint32_t>(process.getLocations().size());
}

const DistanceAnalysis::EdgeSet* DistanceAnalysis::writersOf(const Variable* variable) const
{
    const auto found = writers.find(variable);
    // Gives nullptr for a variable that no indexed edge writes. Callers treat that as no
    // dependency to follow.
    return found == writers.end() ? nullptr : &found->second;
}

void DistanceAnalysis::computeDistances(const Expression& property)
{
    std::vector<Visit> pending;
    // Each variable the property reads seeds its own relaxation, each seed offering distance 1 to
    // its edge's source. A location variable seeds the edges entering that location, and any other
    // variable seeds the edges that write it.
    for (int index : property.getReadVariables()) {
        const Variable* variable = system->getVariable(static_cast<size_t>(index));
        if (const auto* at = dynamic_cast<const LocationVariable*>(variable)) {
            const Location* target = at->getLocation();
            const Process* process = processOfNumber(*system, target->getProcessNumber());
            // A target location whose process number matches no process seeds nothing.
            if (process == nullptr) continue;
            for (const Counted<Edge>& edge : process->incomingEdges(target->getLocalNumber()))
                pending.push_back({edge.get(), 1});
        } else if (const EdgeSet* edges = writersOf(variable)) {
            for (const Edge* edge : *edges) pending.push_back({edge, 1});
        }
        // Visited in the order they were listed: the stack hands out its newest entry first.
        std::reverse(pending.begin(), pending.end());
        // relax drains pending completely, so each variable's seeds start from an empty stack.
        relax(pending);
    }
}

void DistanceAnalysis::relax(std::vector<Visit>& pending)
{
    // An explicit stack instead of recursion: a long chain of locations would otherwise need
    // one native stack frame per step. Each entry's visits are pushed in reverse so that the
    // stack hands them out in the order a recursive walk would make them.
    std::vector<Visit> next;
    while (!pending.empty()) {
        const Visit visit = pending.back();
        pending.pop_back();
        Location* source = visit.edge->getSource();
        // A source already at or below the offered distance ends the walk along this path. For
        // example, a visit offering 7 to a location at 5 pushes nothing. Because weights never
        // lower a distance, this is also what ends the walk around loops.
        if (distanceOf(source) <= visit.distance) continue;
        source->setDistance(static_cast<int>(visit.distance));
        // next is reused across iterations and cleared here because addVisits only appends.
        next.clear();
        addVisits(*visit.edge, visit.distance, next);
        pending.insert(pending.end(), next.rbegin(), next.rend());
    }
}

void DistanceAnalysis::addVisits(const Edge& edge, uint32_t distance, std::vector<Visit>& into) const
{
    const Location* source = edge.getSource();
    const Process* process = edge.getProcess();
    // Inside the process, the edges entering the source are offered one edge weight more. With the
    // default weight 3, a visit at 1 leads to visits at 4.
    for (const Counted<Edge>& incoming : process->incomingEdges(source->getLocalNumber()))
        into.push_back({incoming.get(), distance + settings.edgeWeight});

    const uint32_t cross = distance + penalty(*process);
    // Every variable read by the edge's guards, sync, update or its target's invariant links the
    // walk to the edges of other processes that write it.
    const Expression* parts[] = {edge.getDiscreteGuard().get(), edge.getClockGuard().get(),
                                 edge.getSync().get(), edge.getUpdate().get(),
                                 edge.getTarget() ? edge.getTarget()->getInvariant().get() : nullptr};
    for (const Expression* part : parts) {
        if (part == nullptr) continue;
        for (int index : part->getReadVariables()) {
            const Variable* variable = system->getVariable(static_cast<size_t>(index));
            if (!counts(variable)) continue;
            const EdgeSet* edges = writersOf(variable);
            if (edges == nullptr) continue;
            for (const Edge* writer : *edges) {
                // Writers in the same process are skipped, since the incoming-edge chain reaches
                // them. A writer is offered the distance plus the reading process's penalty twice,
                // and a sender below plus it once. With defaults and distance 4, a writer gets 6
                // and a sender 5.
                if (writer->getProcess() != process) into.push_back({writer, cross + penalty(*process)});
            }
        }
    }
    for (int value : edge.getSyncValues()) {
        // Only receiving syncs (negative values) look for senders. A sending edge's source is
        // reached when one of its receivers is visited.
        if (value >= 0) continue;
        const auto senders = channels.find(-value);
        if (senders == channels.end()) continue;
        for (const Edge* sender : senders->second) {
            if (sender->getProcess() != process) into.push_back({sender, cross});
        }
    }
}

void DistanceAnalysis::writeGraph(std::ostream& out) const
{
    // Holds, per process, the variables and channels that tie it to other processes, and the
    // smallest and largest distance among its edges' sources.
    struct ProcessLinks
    {
        std::set<const Variable*> reads;
        std::set<const Variable*> writes;
        std::set<int> sends;
        std::set<int> receives;
        uint32_t min = noDistance;
        uint32_t max = 0;
    };
    std::map<const Process*, ProcessLinks> relevant;
    std::set<const Process*> irrelevant;
    std::set<const Variable*> variables;
    std::set<int> channelList;
    for (const Counted<Process>& process : system->getProcesses()) {
        ProcessLinks links;
        for (const Counted<Edge>& edge : process->getEdges()) {
            for (int index : edge->collectReadVariables()) {
                const Variable* variable = system->getVariable(static_cast<size_t>(index));
                // A read is drawn only for a variable that has indexed writers. Writes come from
                // changedVariables without that filter.
                if (writersOf(variable) != nullptr) links.reads.insert(variable);
            }
            for (int index : edge->changedVariables())
                links.writes.insert(system->getVariable(static_cast<size_t>(index)));
            for (int value : edge->getSyncValues()) {
                if (value > 0) links.sends.insert(value);
                // A receive is drawn only when some edge sends on that channel.
                if (value < 0 && channels.count(-value) != 0) links.receives.insert(-value);
            }
            const uint32_t at = distanceOf(edge->getSource());
            if (at < links.min) links.min = at;
            if (at > links.max) links.max = at;
        }
        // If no edge source was reached, which includes a process without edges, the process is
        // listed as irrelevant in the parameter box instead of being drawn.
        if (links.min == noDistance) {
            irrelevant.insert(process.get());
            continue;
        }
        variables.insert(links.reads.begin(), links.reads.end());
        variables.insert(links.writes.begin(), links.writes.end());
        channelList.insert(links.sends.begin(), links.sends.end());
        channelList.insert(links.receives.begin(), links.receives.end());
        relevant.emplace(process.get(), std::move(links));
    }

    out << "digraph distances {\n";
    out << "  params[shape=box,label=\"Edge distance       = " << settings.edgeWeight
        << "\\nProcess distance   = " << settings.processWeight
        << "\\nProcess L distance = " << settings.processLocationWeight
        << "\\nProcess E distance = " << settings.processEdgeWeight
        << "\\nAnalysing clocks   : " << (settings.clocks ? 1 : 0);
    if (!irrelevant.empty()) {
        out << "\\nIrrelevant processes:\\n";
        int position = 0;
        for (const Process* process : irrelevant) {
            // Names are separated by commas, with a line break after every third. A, B, C, D
            // prints as A, B, C, then D. on the next line.
            if (position > 0) out << (position % 3 == 0 ? ",\\n" : ", ");
            out << process->getName();
            ++position;
        }
        out << ".";
    }
    out << "\"];";
    out << "  subgraph cluste_procs {\n    node [shape=ellipse,style=filled];\n";
    // Processes and variables are kept in containers keyed by address, so the node order in the
    // file follows pointer order, not process numbers.
    for (const auto& [process, links] : relevant) {
        out << "    proc" << process->getNumber() << "[label=\"" << process->getName()
            << "\\n(L=" << process->getLocations().size() << ",E=" << process->getEdges().size() << ")\\n["
            << links.min << ":";
        // max is noDistance when some of the process's edge sources were reached and others were
        // not; that case prints as inf.
        if (links.max == noDistance) {
            out << "inf";
        } else {
            out << links.max;
        }
        out << "]\"];\n";
    }
    out << "  }\n  subgraph cluste_vars {\n    node [shape=rectangle,color=blue];\n";
    for (const Variable* variable : variables)
        out << "    var" << variable->getIndex() << "[label=\"" << variable->getName() << "\"];\n";
    out << "  }\n  subgraph cluste_chans {\n    node [shape=diamond,color=red];\n";
    // Channel numbers are positive here, and the cast only shapes the node id; the label comes
    // from the channel table.
    for (int channel : channelList)
        out << "    chan" << static_cast<uint32_t>(channel) << "[label=\""
            << ChannelTable::ofSync(channel).name << "\"];\n";
    out << "  }\n";
    for (const auto& [process, links] : relevant) {
        const int number = process->getNumber();
        // Writes and sends are bold with weight 100, so the DOT layout keeps them short and
        // straight. Reads and receives are thin with weight 1.
        out << "  edge[style=bold,color=blue,weight=100];\n";
        for (const Variable* variable : links.writes)
            out << "    proc" << number << " -> var" << variable->getIndex() << ";\n";
        for (int channel : links.sends)
            out << "    proc" << number << " -> chan" << static_cast<uint32_t>(channel) << ";\n";
        out << "  edge [style=solid,color=darkgreen,weight=1];\n";
        for (const Variable* variable : links.reads)
            out << "    var" << variable->getIndex() << " -> proc" << number << ";\n";
        for (int channel : links.receives)
            out << "    chan" << static_cast<uint32_t>(channel) << " -> proc" << number << ";\n";
    }
    out << "}\n";
}

bool writeDistanceMap(const DistanceAnalysis& analysis, const char* path)
{
    // No O_TRUNC and no link following: QUORVA_DIST_MAP pointing at a link, a FIFO or a
    // device would otherwise truncate or block on whatever it names. O_NONBLOCK keeps the
    // open of a FIFO without a reader from hanging the search.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        noteMapFailure(path, std::strerror(errno));
        return false;
    }
    struct stat status;
    // A target that is not a regular file is rejected before any truncation, so only a regular
    // file ever loses its old content.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        noteMapFailure(path, "not a regular file");
        return false;
    }
    // The whole graph is built in memory before the file is touched, so the truncation comes right
    // before the write.
    std::ostringstream text;
    analysis.writeGraph(text);
    const bool written = ::ftruncate(fd, 0) == 0 && writeAll(fd, text.str());
    // errno is saved before close can overwrite it. A failed truncate or write reports this saved
    // error; a failed close reports its own.
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        noteMapFailure(path, std::strerror(written ? errno : error));
        return false;
    }
    return true;
}

void DistanceFilter::setProperty(const char* key, void* value)
{
    if (key == pipeline::systemKey) {
        system = pipeline::systemKey.unwrap(value);
    } else if (key == pipeline::targetOrderKey) {
        // Only the key's arrival matters here; its value is ignored.
        targetOrder = true;
    } else if (key == pipeline::expressionKey) {
        property = pipeline::expressionKey.unwrap(value);
    }
}

void DistanceFilter::init()
{
    // Without the target-order key nothing is analysed and distance stays null. put then still
    // forwards every successor but leaves "#dist" untouched.
    if (!targetOrder) return;
    if (!system || !property) throw Bug("The distance heuristic needs the system and the property");
    distance = system->findVariable("#dist");
    const DistanceSettings settings = distanceSettingsFromEnvironment();
    analysis.reset(new DistanceAnalysis(system.get(), settings));
    cost = settings.cost;
    costFactor = settings.costFactor;
    // The distances are lowered into the system's locations, where put reads them. The map is
    // written after this so that it shows the computed distances.
    analysis->computeDistances(*property);
    if (settings.mapPath != nullptr) writeDistanceMap(*analysis, settings.mapPath);
}

bool DistanceFilter::put(Successor* successor)
{
    uint32_t step = noDistance;
    // The transition is a null-terminated list of edges. step becomes the smallest distance among
    // the locations they enter, or noDistance for a null or empty transition.
    for (EdgeTuple edge = successor->transition; edge != nullptr && *edge != nullptr; ++edge) {
        const uint32_t at = distanceOf((*edge)->getTarget());
        if (at < step) step = at;
    }
    if (distance != nullptr) {
        uint32_t value = step;
        // With cost and costFactor both 0, "#dist" is simply the step. Otherwise it accumulates
        // along the path: with the defaults (cost 0, factor 1), a state holding 8 whose successor
        // is at step 3 gets 8 + 0 + 3 = 11.
        if (cost != 0 || costFactor != 0) {
            uint32_t current = static_cast<uint32_t>(distance->getValue(successor->state));
            // A "#dist" of 0 is taken as not yet set and replaced by the step. With the defaults,
            // a fresh successor at step 4 gets 4 + 0 + 4 = 8.
            if (current == 0) current = step;
            value = current + cost + step * costFactor;
        }
        // A wrapped sum reads as a negative value, which setValue refuses: "#dist" then stays.
        distance->setValue(successor->state, static_cast<int32_t>(value));
    }
    // Every successor is forwarded whatever its distance, and the next stage's answer is returned
    // as it is.
    return next->put(successor);
}

// The configuration and name are unused. A new filter has target order off until setProperty
// receives the key.
pipeline::Connectable* makeDistanceFilter(FilterConfiguration*, const char*) { return new DistanceFilter(); }
