// Concrete simulation: concrete states with real clock values and the delay windows of transitions.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "pipeline/chain.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/filter.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"
#include "runtime/clock_expression.h"
#include "runtime/concrete_state.h"
#include "runtime/delay_window.h"
#include "runtime/edge.h"
#include "runtime/edge_tuple.h"
#include "runtime/exceptions.h"
#include "runtime/location.h"
#include "runtime/pooled_state.h"
#include "runtime/process.h"
#include "runtime/state_writer.h"
#include "runtime/symbolic_state.h"
#include "runtime/variable.h"
#include "server/protocol.h"
#include "server/server.h"

namespace {
const char* const inconsistent = "State inconsistent with current system";
const char* const guardsFail = "State does not satisfy guards of transition";
const char* const notEnabled = "Transition is not enabled in state";

/// Characters of the widest finite double in fixed notation with six decimals: a sign, the
/// integer digits, the point and the decimals.
constexpr size_t widestFixed = 1 + (std::numeric_limits<double>::max_exponent10 + 1) + 1 + 6;

/// Writes value in fixed notation with six decimals and a blank, then flag and a blank.
void writeFixed(std::ostream& out, double value, bool flag)
{
    char text[widestFixed + sizeof " 1 "];
    std::snprintf(text, sizeof text, "%.6f %d ", value, flag ? 1 : 0);
    out << text;
}

void writeBound(std::ostream& out, double value, bool strict)
{
    if (value == -DBL_MAX) {
        out << "-inf 1 ";
    } else if (value == DBL_MAX) {
        out << "inf 1 ";
    } else {
        writeFixed(out, value, strict);
    }
}

void writeWindow(std::ostream& out, const DelayWindow& window)
{
    writeBound(out, window.lower, window.lowerStrict);
    writeBound(out, window.upper, window.upperStrict);
}

void writeConcreteState(std::ostream& out, System& system, ConcreteState& state)
{
    DelayWindow window;
    if (!invariantWindow(system, state, window))
        throw Bug("writeConcreteState: State does not satisfy the invariant");
    out << system.processCount() << ' ';
    for (int p = 0; p < system.processCount(); ++p) out << state.getLocation(p)->getLocalNumber() << ' ';
    // The count takes in the internal "#..." variables whose values are not written: clients
    // read it so, and a concrete state is sent back with it (see the reader below).
    out << system.getStateVariables().size() + system.getMetaVariables().size() + system.dimension() << ' ';
    for (int index : clientVariables(system)) out << system.valueOf(static_cast<size_t>(index), &state) << " 0 ";
    out << "0 0 ";
    std::vector<uint32_t> stopped((system.dimension() + 31) / 32, 0u);
    const bool someStopped = system.getStoppedClocks(&state, stopped.data());
    for (cindex_t c = 1; c < system.dimension(); ++c) {
        const bool runs = !someStopped || (stopped[c / 32] & (1u << (c % 32))) == 0;
        writeFixed(out, state.clockValues()[c], runs);
    }
    writeBound(out, window.upper, window.upperStrict);
}

/// Reads whitespace-separated number tokens of a concrete-simulation payload, and the payload
/// to its end. Nothing is allocated, so that the end can be reached after memory ran out.
class TokenReader
{
public:
    explicit TokenReader(std::istream& in) : in(in) {}

    /// The next token as a real; false at the end of input or for a token that is not a number.
    bool real(double& value)
    {
        // Tokens are bounded: a megabyte of digits is not a number anyone means.
        char token[65];
        size_t length = 0;
        while (std::isspace(in.peek())) in.get();
        while (in.peek() != EOF && !std::isspace(in.peek()) && length + 1 < sizeof token)
            token[length++] = static_cast<char>(in.get());
        token[length] = '\0';
        if (length == 0 || (length == 1 && token[0] == '.')) {
            ended = length == 1;
            return false;
        }
        char* end = nullptr;
        value = std::strtod(token, &end);
        return *end == '\0' && std::isfinite(value);
    }
    bool count(long long& value)
    {
        double number;
        if (!real(number) || number < 0 || number > 1e9 || number != std::floor(number)) return false;
        value = static_cast<long long>(number);
        return true;
    }
    /// Consumes the payload up to its end, unless a lone "." read as a token was it; false when
    /// the input ends first.
    bool finish()
    {
        if (!ended) ended = skipToTerminator(in);
        return ended;
    }

private:
    std::istream& in;
    bool ended = false;  ///< whether the payload's end has been consumed
};

/// True for a value a clock of a model can hold: finite, at least 0, at most the clock limit.
bool isClockValue(double value) { return value >= 0.0 && value <= maxClockConstant; }

int edgePosition(const Edge& edge)
{
    const std::vector<Counted<Edge>>& edges = edge.getProcess()->getEdges();
    for (size_t k = 0; k < edges.size(); ++k)
        if (edges[k].get() == &edge) return static_cast<int>(k);
    std::cerr << "error Edge not found." << std::endl;
    return -1;
}

/// Writes, for every transition enabled from the symbolic copy of a concrete state, its delay
/// windows from the concrete clock values.
class PrintConcreteTransitionFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    PrintConcreteTransitionFilter(std::ostream& out, ConcreteState& state) : out(out), concrete(state) {}

    bool put(Successor* item) override
    {
        PooledState state{item->state};
        DelayWindow enabling;
        if (!enablingWindow(*state, item->transition, concrete, enabling)) return false;
        out << (isControllable(item->transition) ? "0 " : "1 ");
        writeWindow(out, enabling);

        const PooledState source{state->clone()};
        const EdgeTuple transition = item->transition;
        // The next stages own the state now: one that refuses it gives it back (the successor
        // filter when a guard fails), and the sink hands an accepted one back to this filter.
        state.handOut();
        if (next->put(item)) {
            const PooledState successor{item->state};
            writeWindow(out, departureWindow(*source, transition, successor->zone, concrete));
        } else {
            writeWindow(out, DelayWindow::none());
        }
        out << "0 " << nullTerminatedLength(transition) - 1 << ' ';
        for (EdgeTuple edge = transition; *edge != nullptr; ++edge)
            out << (*edge)->getProcess()->getNumber() << ' ' << edgePosition(**edge) << ' ';
        return true;
    }

private:
    std::ostream& out;
    ConcreteState& concrete;
};

/// Lets time pass on a successor and accepts it when its invariants hold. An accepted state goes
/// back to the one who put it (for its window), a refused one to the pool.
class SuccessorSink : public pipeline::Sink<Successor>
{
public:
    bool put(Successor* item) override
    {
        PooledState state{item->state};
        if (!state->isUrgentOrCommitted() && !state->hasEnabledUrgentEdge()) state->delay();
        if (!state->system->checkInvariants(state.get())) return false;
        state.handOut();
        return true;
    }
};

/// True when every edge leaves the current location of its process in state and no process
/// takes two edges.
bool leavesCurrentLocations(ConcreteState& state, const std::vector<const Edge*>& edges, int processCount)
{
    std::vector<bool> moved(static_cast<size_t>(processCount), false);
    for (const Edge* edge : edges) {
        const int process = edge->getProcess()->getNumber();
        if (edge->getSource() != state.getLocation(process) || moved[static_cast<size_t>(process)]) return false;
        moved[static_cast<size_t>(process)] = true;
    }
    return true;
}

/// Why the model offers no transition of edges from state. Edges that leave their processes'
/// current locations but whose guard is false keep the guard refusal; any other set of edges
/// (a lone half of a synchronisation, edges of two unsynchronised transitions, a step that a
/// committed location or a priority blocks) is not a transition at all.
const char* refusalOf(ConcreteState& state, const std::vector<const Edge*>& edges, int processCount)
{
    if (!leavesCurrentLocations(state, edges, processCount)) return notEnabled;
    for (const Edge* edge : edges)
        if (!edge->evaluateDiscreteGuard(&state)) return guardsFail;
    return notEnabled;
}

/// The transition offered from the symbolic copy of a concrete state whose edges are the
/// client's, taken from the successors of the copy stage (one state each). The client names a
/// set of edges, one per process; the offered tuple gives their order.
class TransitionMatcher : public pipeline::Sink<Successor>
{
public:
    TransitionMatcher(const ConcreteState& concrete, const std::vector<const Edge*>& edges, int processCount)
        : concrete(concrete), wanted(static_cast<size_t>(processCount), nullptr), count(edges.size())
    {
        for (const Edge* edge : edges) {
            const Edge*& slot = wanted[static_cast<size_t>(edge->getProcess()->getNumber())];
            if (slot != nullptr) possible = false;
            slot = edge;
        }
        if (count == 0) possible = false;
    }

    /// False when no tuple can match: no edge, or two edges of one process.
    bool isPossible() const { return possible; }

    bool put(Successor* item) override
    {
        const PooledState state{item->state};
        if (matched == nullptr && isWanted(item->transition)) {
            matched = EdgeTupleTable::intern(item->transition);
            // Priorities leave a lower transition only where no higher one's clock guards hold.
            allowed = state->zone.containsReal(concrete.clockValues(), state->zone.getDimension());
        }
        return true;
    }

    /// The matched tuple (interned), or null.
    EdgeTuple transition() const { return matched; }
    /// Whether priorities allow the matched tuple at the concrete clock values.
    bool allowedByPriorities() const { return allowed; }

private:
    bool isWanted(EdgeTuple transition) const
    {
        size_t length = 0;
        for (EdgeTuple edge = transition; *edge != nullptr; ++edge, ++length)
            if (length == count || wanted[static_cast<size_t>((*edge)->getProcess()->getNumber())] != *edge)
                return false;
        return length == count;
    }

    const ConcreteState& concrete;
    /// The client's edge of each process, null for a process that takes none.
    std::vector<const Edge*> wanted;
    size_t count;
    bool possible = true;
    EdgeTuple matched = nullptr;
    bool allowed = false;
};

/// A transition that the model offers from a concrete state.
struct OfferedTransition
{
    EdgeTuple transition;      ///< interned, in the model's order
    bool allowedByPriorities;  ///< at the state's clock values
};

/// The transition made of edges (in any order) that the model offers from state, found in one
/// listing of the state's transitions with committed locations and priorities applied; a
/// refusal when there is none. Each edge's guards alone let a lone sender c! move without its
/// receiver, to a state that no search reaches, and ran the receiver's update first when the
/// client named its edge first.
OfferedTransition offeredTransition(FilterConfiguration& configuration, System& system, ConcreteState& state,
                                    const std::vector<const Edge*>& edges)
{
    TransitionMatcher matcher(state, edges, system.processCount());
    if (matcher.isPossible()) {
        pipeline::ConnectableCollection members;
        const StepStages stages = createStepStages(configuration, members);
        // The matcher owns each state it is given, as behind the copy stage.
        if (stages.copy == nullptr) throw Bug("The concrete step needs a copy-filter");
        stages.transitions->connect(stages.copy);
        stages.copy->connect(&matcher);
        members.setProperty(pipeline::systemKey, pipeline::systemKey.wrap(&system));
        members.init();
        PooledState symbolic{system.takeState()};
        state.copyTo(*symbolic);
        stages.transitions->put(symbolic.handOut());
        members.finish();
    }
    if (matcher.transition() == nullptr)
        throw ProtocolError("%s", refusalOf(state, edges, system.processCount()));
    return {matcher.transition(), matcher.allowedByPriorities()};
}

/// The client's concrete state and transition, read in full before anything is checked.
struct ClientStep
{
    std::unique_ptr<ConcreteState> state;
    std::vector<const Edge*> edges;
};

/// Reads the client's state and transition up to the payload's end.
ClientStep readStep(TokenReader& reader, System& system)
{
    ClientStep step;
    step.state = std::make_unique<ConcreteState>(&system);
    ConcreteState& state = *step.state;
    const char* fault = nullptr;
    auto refuse = [&fault](const char* message) {
        if (fault == nullptr) fault = message;
        return false;
    };
    auto read = [&]() -> bool {
        double unused;
        long long processes, count;
        if (!reader.real(unused) || !reader.count(processes)) return refuse("Bad integer value");
        if (processes != system.processCount()) return refuse(inconsistent);
        for (int p = 0; p < system.processCount(); ++p) {
            long long l;
            if (!reader.count(l)) return refuse("Bad integer value");
            const std::vector<Location*>& locations = system.getProcesses()[p]->getLocations();
            if (l >= static_cast<long long>(locations.size())) return refuse(inconsistent);
            state.setLocation(p, locations[l]);
        }
        const size_t integers = system.getStateVariables().size();
        const size_t metas = system.getMetaVariables().size();
        if (!reader.count(count)) return refuse("Bad integer value");
        if (count != static_cast<long long>(integers + metas + system.dimension()))
            return refuse(inconsistent);
        for (size_t k = 0; k < integers + metas; ++k) {
            double value;
            if (!reader.real(value)) return refuse("Bad integer value");
            if (value < INT32_MIN || value > INT32_MAX) return refuse(inconsistent);
            const auto truncated = static_cast<int32_t>(value);
            if (k < integers) {
                // A refused value would leave whatever the new state held: refuse the state.
                if (!system.setValueOf(static_cast<size_t>(system.getStateVariables()[k]), &state, truncated))
                    return refuse(inconsistent);
            } else {
                state.getMetaVariables()[k - integers] = truncated;
            }
        }
        for (cindex_t c = 0; c < system.dimension(); ++c) {
            double& value = state.clockValues()[c];
            if (!reader.real(value)) return refuse("Bad integer value");
            // Clock values stay within the range of clock bounds, as everything the zone
            // library is handed: x = 1e300 was taken into the delay windows and the reply.
            if (!isClockValue(value) || (c == 0 && value != 0.0)) return refuse(inconsistent);
        }
        long long edges;
        if (!reader.count(edges)) return refuse("Bad integer value");
        // A transition has at most one edge per process; a larger count would read on into the
        // next commands as edge numbers.
        if (edges > system.processCount()) return refuse("Invalid process number");
        for (long long k = 0; k < edges; ++k) {
            long long p, e;
            if (!reader.count(p) || !reader.count(e)) return refuse("Bad integer value");
            if (p >= system.processCount()) return refuse("Invalid process number");
            const std::vector<Counted<Edge>>& list = system.getProcesses()[p]->getEdges();
            if (e >= static_cast<long long>(list.size())) return refuse("Invalid location number.");
            step.edges.push_back(list[e].get());
        }
        return true;
    };
    read();
    if (!reader.finish()) throw ProtocolError("Protocol violation when receiving state");
    if (fault != nullptr) throw ProtocolError("%s", fault);
    return step;
}
}  // namespace

void Server::concreteGetInitial()
{
    System& system = currentSystem();
    writeWholeReply(out, [&](std::ostream& reply) {
        std::unique_ptr<ConcreteState> state(system.makeConcreteInitialState());
        reply << "ok\n";
        writeConcreteState(reply, system, *state);
        reply << "\n.\n";
    });
}

void Server::concreteGetSuccessor()
{
    // The state and transition are read to their end before they are checked: whatever stops the
    // reading (no usable system, exhausted memory), they never run as commands.
    TokenReader reader(in);
    System* found = nullptr;
    ClientStep step = skippingPayloadOnFailure(
        [&] {
            found = &currentSystem();
            return readStep(reader, *found);
        },
        [&] { reader.finish(); });
    System& system = *found;
    // The model's guards, updates and invariants run on the client's state: a fault of theirs (a
    // division by zero, a loop that does not end) is answered in place of the whole reply.
    writeWholeReply(out, [&](std::ostream& reply) { writeConcreteStep(reply, system, *step.state, step.edges); });
}

void Server::writeConcreteStep(std::ostream& reply, System& system, ConcreteState& state,
                               const std::vector<const Edge*>& edges)
{
    if (!system.checkInvariants(&state)) throw ProtocolError("State violates invariant");
    const OfferedTransition offered =
        offeredTransition(checker->getFilterConfiguration(), system, state, edges);
    const EdgeTuple transition = offered.transition;
    for (EdgeTuple edge = transition; *edge != nullptr; ++edge) {
        if (!(*edge)->evaluateDiscreteGuard(&state) || !(*edge)->evaluateClockGuard(&state))
            throw ProtocolError("%s", guardsFail);
        state.setLocation((*edge)->getProcess()->getNumber(), (*edge)->getTarget());
    }
    if (!offered.allowedByPriorities) throw ProtocolError("%s", notEnabled);
    system.applyUpdates(&state, transition);
    if (!system.checkInvariants(&state)) throw ProtocolError("Target state does not satisfy invariants");
    reply << "ok\n";
    writeConcreteState(reply, system, state);

    PooledState symbolic{system.takeState()};
    state.copyTo(*symbolic);
    if (!system.checkInvariants(symbolic.get()))
        throw ProtocolError("Symbolic state does not satisfy invariant");
    if (!symbolic->zone.containsReal(state.clockValues(), system.dimension()))
        throw ProtocolError("Concrete state does not satisfy invariant");
    reply << "ok\n";

    FilterConfiguration& configuration = checker->getFilterConfiguration();
    pipeline::ConnectableCollection members;
    const StepStages stages = createStepStages(configuration, members);
    auto* printer = members.adopt(new PrintConcreteTransitionFilter(reply, state));
    auto* sink = members.adopt(new SuccessorSink());
    pipeline::connectChain<Successor>(stages.transitions, {stages.copy, printer, stages.successors})
        ->connect(sink);
    members.setProperty(pipeline::systemKey, pipeline::systemKey.wrap(&system));
    members.init();
    stages.transitions->put(symbolic.handOut());
    members.finish();
    reply << "\n.\n";
}
