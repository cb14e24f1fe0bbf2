// Symbolic simulation: the initial state, and the transitions and successors of a client's state.
#include <cctype>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "dbm/bound_out_of_range.h"
#include "dbm/constraints.h"
#include "pipeline/chain.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/filter.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"
#include "runtime/edge.h"
#include "runtime/exceptions.h"
#include "runtime/location.h"
#include "runtime/pooled_state.h"
#include "runtime/process.h"
#include "runtime/state_writer.h"
#include "runtime/symbolic_state.h"
#include "runtime/variable.h"
#include "server/protocol.h"
#include "server/server.h"
#include "verifier/component_names.h"
#include "verifier/deadlock_expression.h"

namespace {
const char* const inconsistent = "State inconsistent with current system";

/// A symbolic state as the client sent it, read in full before it is checked against the model,
/// so that a refused state never leaves its remaining lines to be read as commands.
struct ClientState
{
    std::vector<long long> locations;
    struct Constraint
    {
        long long i, j, w;
    };
    std::vector<Constraint> constraints;
    std::vector<long long> values;
    const char* fault = nullptr;  ///< the first format fault, or null
};

/// Reads a signed decimal after blanks and newlines; on failure nothing of the offending text is
/// consumed, so the caller can still skip to the section's end.
bool readInteger(std::istream& in, long long& value)
{
    while (std::isspace(in.peek())) in.get();
    std::string digits;
    if (in.peek() == '-' || in.peek() == '+') digits.push_back(static_cast<char>(in.get()));
    while (std::isdigit(in.peek()) && digits.size() < 20) digits.push_back(static_cast<char>(in.get()));
    if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits.back()))) return false;
    try {
        value = std::stoll(digits);
    } catch (const std::out_of_range&) {
        return false;
    }
    return true;
}

bool leadingInteger(const std::string& line, long long& value)
{
    size_t k = line.find_first_not_of(" \t\r");
    if (k == std::string::npos) return false;
    size_t end = k;
    if (line[end] == '-' || line[end] == '+') ++end;
    const size_t digitsStart = end;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) && end - digitsStart < 19)
        ++end;
    if (end == digitsStart) return false;
    try {
        value = std::stoll(line.substr(k, end - k));
    } catch (const std::out_of_range&) {
        // "9999999999999999999" would otherwise escape as a logic error and end the server.
        return false;
    }
    return true;
}

void requireSkip(std::istream& in)
{
    if (!skipToTerminator(in)) throw ProtocolError("Protocol violation when receiving state");
}

/// Reads a symbolic state of processes locations and values variable values. With both counts
/// 0 it only consumes the three sections, as for a state that cannot be used.
ClientState readClientState(std::istream& in, size_t processes, size_t values)
{
    ClientState state;
    auto fail = [&state](const char* fault) {
        if (state.fault == nullptr) state.fault = fault;
    };
    for (size_t p = 0; p < processes; ++p) {
        long long l;
        if (!readInteger(in, l)) {
            fail("Bad integer value");
            break;
        }
        state.locations.push_back(l);
    }
    requireSkip(in);
    std::string line;
    for (;;) {
        if (!readBoundedLine(in, line, maxPayloadLine))
            throw ProtocolError("Protocol violation when receiving state");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == ".") break;
        ClientState::Constraint c{};
        if (!leadingInteger(line, c.i)) {
            fail("Bad integer value");
        } else if (!readInteger(in, c.j) || !readInteger(in, c.w)) {
            fail("Bad integer value");
        } else {
            state.constraints.push_back(c);
        }
        requireSkip(in);
    }
    for (size_t k = 0; k < values; ++k) {
        long long v;
        if (!readInteger(in, v)) {
            fail("Bad integer value");
            break;
        }
        state.values.push_back(v);
    }
    requireSkip(in);
    return state;
}

/// Consumes a symbolic state that cannot be used; the end of input is left to the command loop.
void skipClientState(std::istream& in)
{
    try {
        readClientState(in, 0, 0);
    } catch (const ProtocolError&) {}
}

/// True for a wire bound whose raw bound is finite and whose negation is finite too, so that
/// the zone library's sums and negations of it stay within 32 bits. "0 -2147483648" is the
/// raw bound -2147483647, whose negation overflows.
bool isFiniteWireBound(long long w)
{
    const long long raw = w ^ 1;
    return raw >= dbm::rawNegate(dbm::rawMaxFinite) && raw <= dbm::rawMaxFinite;
}

/// Passes successors whose clock guards hold from the source state, keeping that source state
/// for the printing stage; writes the transitions whose successor the later stages drop.
class SourceFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    SourceFilter(std::ostream& out, int zoneFormat) : out(out), zoneFormat(zoneFormat) {}

    bool put(Successor* item) override
    {
        // Held from the start: a guard whose evaluation fails gives the state back too.
        PooledState saved{item->state};
        for (EdgeTuple edge = item->transition; *edge != nullptr; ++edge)
            if (!(*edge)->evaluateClockGuard(saved.get())) return false;
        source = saved.get();
        item->state = source->clone();
        const bool result = next->put(item);
        if (!result) {
            out << "2\n";
            writeState(*source);
            writeTransition(out, item->transition);
        }
        source = nullptr;
        return result;
    }

    void writeState(const SymbolicState& state) { writeSymbolicStateData(state, out, zoneFormat == 1); }
    SymbolicState* getSource() const { return source; }

private:
    std::ostream& out;
    int zoneFormat;
    SymbolicState* source = nullptr;
};

/// Writes every zone of a successor with its source state and transition.
class PrintTransitionSink : public pipeline::Sink<Successor>
{
public:
    PrintTransitionSink(std::ostream& out, SourceFilter& source) : out(out), source(source) {}

    bool put(Successor* item) override
    {
        PooledState owned{item->state};
        const dbm::fed_t zone = item->state->zone;
        for (auto dbm = zone.begin(); dbm != zone.end(); ++dbm) {
            item->state->zone.assignDBM(*dbm);
            out << "0\n";
            source.writeState(*source.getSource());
            writeTransition(out, item->transition);
            source.writeState(*item->state);
        }
        return true;
    }

private:
    std::ostream& out;
    SourceFilter& source;
};
}  // namespace

SymbolicState* Server::readSymbolicState()
{
    // Without a usable system the state is consumed before the refusal, so that its lines never
    // run as commands.
    System& system =
        *skippingPayloadOnFailure([this] { return &currentSystem(); }, [this] { skipClientState(in); });
    const ClientState client =
        readClientState(in, static_cast<size_t>(system.processCount()), clientVariables(system).size());
    if (client.fault != nullptr) throw ProtocolError("%s", client.fault);
    PooledState state{system.takeState()};
    SymbolicState& s = *state;
    s.zone.setInit();
    for (int p = 0; p < system.processCount(); ++p) {
        const std::vector<Location*>& locations = system.getProcesses()[p]->getLocations();
        const long long l = client.locations[p];
        if (l < 0 || l >= static_cast<long long>(locations.size())) throw ProtocolError("%s", inconsistent);
        s.locations[p] = locations[l];
    }
    const long long n = system.dimension();
    std::vector<dbm::ClockConstraint> constraints;
    for (const ClientState::Constraint& c : client.constraints) {
        if (c.i < 0 || c.i >= n || c.j < 0 || c.j >= n || !isFiniteWireBound(c.w))
            throw ProtocolError("%s", inconsistent);
        constraints.push_back(
            {static_cast<uint32_t>(c.i), static_cast<uint32_t>(c.j), static_cast<raw_t>(c.w ^ 1)});
    }
    // Conjoined at once: the zone is the same in any order of its constraints, and none of its
    // bounds passes through the looser zones of a part of them. Contradicting constraints (x < 0)
    // leave no valuation: there is no state to step from. Constraints whose closure holds a bound
    // beyond the raw range make no zone a model can reach either: the model's own closure stops
    // there with "Clock bound out of range".
    bool nonEmpty = false;
    try {
        nonEmpty = s.zone.constrainN(constraints.data(), constraints.size());
    } catch (const dbm::BoundOutOfRange&) {
    }
    if (!nonEmpty) throw ProtocolError("%s", inconsistent);
    const IndexRuns indices = clientVariables(system);
    for (size_t k = 0; k < indices.size(); ++k) {
        const long long v = client.values[k];
        // A refused value would leave whatever the pooled state held before: refuse the state.
        if (v < INT32_MIN || v > INT32_MAX ||
            !system.setValueOf(static_cast<size_t>(indices[k]), &s, static_cast<int32_t>(v)))
            throw ProtocolError("%s", inconsistent);
    }
    SymbolicState* result = state.handOut();
    return result;
}

void Server::getInitialState()
{
    System& system = currentSystem();
    writeWholeReply(out, [&](std::ostream& reply) {
        PooledState state{system.makeInitialState()};
        if (!state->isUrgentOrCommitted() && !state->hasEnabledUrgentEdge()) state->delay();
        if (!system.checkInvariants(state.get())) throw ProtocolError("Initial state is not defined");
        reply << "ok\n";
        writeSymbolicStateData(*state, reply, zoneFormat == 1);
    });
}

void Server::getTransitions()
{
    PooledState state{readSymbolicState()};
    System& system = currentSystem();
    // The model's guards and updates run on the client's state: a fault of theirs (a division by
    // zero, a loop that does not end) is answered in place of the whole reply.
    writeWholeReply(out, [&](std::ostream& reply) {
        reply << "ok\n";
        writeTransitions(reply, system, *state);
        writeDeadlockedPart(reply, system, *state);
        reply << "\n.\n";
    });
}

void Server::writeTransitions(std::ostream& reply, System& system, const SymbolicState& state)
{
    FilterConfiguration& configuration = checker->getFilterConfiguration();
    pipeline::ConnectableCollection members;
    const StepStages step = createStepStages(configuration, members);
    auto* delay =
        createMember<pipeline::Filter<Successor, Successor>>(configuration, delayFilterName, members);
    auto* source = members.adopt(new SourceFilter(reply, zoneFormat));
    auto* printer = members.adopt(new PrintTransitionSink(reply, *source));

    pipeline::connectChain<Successor>(step.transitions, {step.copy, source, step.successors, delay})
        ->connect(printer);

    members.setProperty(pipeline::systemKey, pipeline::systemKey.wrap(&system));
    members.init();
    step.transitions->put(state.clone());
    members.finish();
}

void Server::writeDeadlockedPart(std::ostream& reply, System& system, SymbolicState& state)
{
    Counted<DeadlockExpr> deadlock(new DeadlockExpr(&checker->getFilterConfiguration(), &system));
    if (deadlock->evaluate(&state) == 0) return;
    const dbm::fed_t zone = state.zone;
    for (auto dbm = zone.begin(); dbm != zone.end(); ++dbm) {
        state.zone.assignDBM(*dbm);
        reply << "1\n";
        writeSymbolicStateData(state, reply, zoneFormat == 1);
    }
}
