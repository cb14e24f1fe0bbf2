// Symbolic simulation: the initial state, and the transitions and successors of a client's state.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

    void refuse(const char* message)
    {
        if (fault == nullptr) fault = message;
    }
};

/// The signed decimal of the count characters at text, count being at most 20; false when it
/// does not fit. Nothing is allocated.
bool parseInteger(const char* text, size_t count, long long& value)
{
    char digits[24];
    std::memcpy(digits, text, count);
    digits[count] = '\0';
    errno = 0;
    value = std::strtoll(digits, nullptr, 10);
    // "9999999999999999999" does not fit a long long.
    return errno != ERANGE;
}

/// Reads a signed decimal after blanks and newlines; on failure nothing of the offending text is
/// consumed, so the caller can still skip to the section's end.
bool readInteger(std::istream& in, long long& value)
{
    while (std::isspace(in.peek())) in.get();
    char digits[20];
    size_t count = 0;
    if (in.peek() == '-' || in.peek() == '+') digits[count++] = static_cast<char>(in.get());
    while (std::isdigit(in.peek()) && count < sizeof digits) digits[count++] = static_cast<char>(in.get());
    if (count == 0 || !std::isdigit(static_cast<unsigned char>(digits[count - 1]))) return false;
    return parseInteger(digits, count, value);
}

/// The integer a line of length characters starts with, after blanks; the rest is ignored.
bool leadingInteger(const char* line, size_t length, long long& value)
{
    size_t start = 0;
    while (start < length && (line[start] == ' ' || line[start] == '\t' || line[start] == '\r')) ++start;
    size_t end = start;
    if (end < length && (line[end] == '-' || line[end] == '+')) ++end;
    const size_t digitsStart = end;
    while (end < length && std::isdigit(static_cast<unsigned char>(line[end])) && end - digitsStart < 19)
        ++end;
    if (end == digitsStart) return false;
    return parseInteger(line + start, end - start, value);
}

void requireSkip(std::istream& in)
{
    if (!skipToTerminator(in)) throw ProtocolError("Protocol violation when receiving state");
}

/// Reads a client's symbolic state section by section and remembers where it is, so that
/// whatever stops the reading (the end of input, exhausted memory), skipRest consumes the rest
/// of the payload, storing and allocating nothing.
class ClientStateReader
{
public:
    explicit ClientStateReader(std::istream& in) : in(in) {}

    /// Reads a state of processes locations and values variable values.
    ClientState read(size_t processes, size_t values)
    {
        ClientState state;
        state.locations.reserve(processes);
        state.values.reserve(values);
        readLocations(&state, processes);
        readZone(&state);
        readValues(&state, values);
        return state;
    }

    /// Consumes what read left of the state; the end of input is left to the command loop.
    void skipRest()
    {
        try {
            readLocations(nullptr, 0);
            readZone(nullptr);
            readValues(nullptr, 0);
        } catch (const ProtocolError&) {}
    }

private:
    /// The part of the payload the input is at; a constraint runs up to its own terminator.
    enum class Part
    {
        locations,
        zone,
        constraint,
        values,
        end
    };

    // Each reads its section when the input is at it: into state, or only past it when state
    // is null.
    void readLocations(ClientState* state, size_t processes);
    void readZone(ClientState* state);
    void readValues(ClientState* state, size_t values);

    std::istream& in;
    Part part = Part::locations;
};

void ClientStateReader::readLocations(ClientState* state, size_t processes)
{
    if (part != Part::locations) return;
    for (size_t p = 0; p < processes; ++p) {
        long long l;
        if (!readInteger(in, l)) {
            state->refuse("Bad integer value");
            break;
        }
        state->locations.push_back(l);
    }
    requireSkip(in);
    part = Part::zone;
}

void ClientStateReader::readZone(ClientState* state)
{
    if (part != Part::zone && part != Part::constraint) return;
    char line[maxPayloadLine];
    size_t length = 0;
    for (;;) {
        if (part == Part::constraint) {
            requireSkip(in);
            part = Part::zone;
        }
        if (!readBoundedLine(in, line, sizeof line, length))
            throw ProtocolError("Protocol violation when receiving state");
        if (length > 0 && line[length - 1] == '\r') --length;
        if (length == 1 && line[0] == '.') break;
        part = Part::constraint;
        if (state == nullptr) continue;
        ClientState::Constraint c{};
        if (leadingInteger(line, length, c.i) && readInteger(in, c.j) && readInteger(in, c.w)) {
            state->constraints.push_back(c);
        } else {
            state->refuse("Bad integer value");
        }
    }
    part = Part::values;
}

void ClientStateReader::readValues(ClientState* state, size_t values)
{
    if (part != Part::values) return;
    for (size_t k = 0; k < values; ++k) {
        long long v;
        if (!readInteger(in, v)) {
            state->refuse("Bad integer value");
            break;
        }
        state->values.push_back(v);
    }
    requireSkip(in);
    part = Part::end;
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
    // The state is read to its end before it is checked: whatever stops the reading (no usable
    // system, exhausted memory), its lines never run as commands.
    ClientStateReader reader(in);
    System* found = nullptr;
    const ClientState client = skippingPayloadOnFailure(
        [&] {
            found = &currentSystem();
            return reader.read(static_cast<size_t>(found->processCount()), clientVariables(*found).size());
        },
        [&] { reader.skipRest(); });
    System& system = *found;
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
    } catch (const dbm::BoundOutOfRange&) {}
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
