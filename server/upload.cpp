// The commands "newXMLSystem2" and "newXMLSystem3": model upload and the model's description.
#include <memory>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "runtime/process.h"
#include "runtime/state_writer.h"
#include "runtime/symbolic_state.h"
#include "runtime/variable.h"
#include "server/protocol.h"
#include "server/server.h"

namespace {
void writeRejection(std::ostream& out, const VELK::TimedAutomataSystem& model)
{
    out << "ok\n";
    writeErrorList(out, "error", model.getErrors());
    writeErrorList(out, "warning", model.getWarnings());
    out << ".\n0\n";
}
}  // namespace

void Server::newXMLSystem(int protocolVersion)
{
    dropModelChecker();
    try {
        installModel(protocolVersion);
    } catch (const std::bad_alloc&) {
        // The upload may have replaced the model and failed while compiling it: such a model is
        // no model, or every later command would build its checker and run out again. The
        // server goes on without one, as after a compile error.
        dropModelChecker();
        model.reset();
        throw;
    }
}

void Server::installModel(int protocolVersion)
{
    std::string text;
    if (!readPayload(in, text)) throw ProtocolError("Protocol violation when receiving system");

    auto uploaded = std::make_unique<VELK::TimedAutomataSystem>();
    try {
        if (VELK::parseXMLSystem(text.data(), text.size(), uploaded.get(), !oldSyntax) != 0)
            throw ProtocolError("The model is not an XML document");
    } catch (const std::runtime_error& error) {
        // Structural faults of the document (a "<foo>" where "<nta>" belongs) are faults of the
        // client's text, not of the server: answered, and the previous model stays current.
        throw ProtocolError("%s", error.what());
    }
    if (uploaded->hasErrors()) {
        writeRejection(out, *uploaded);
        return;
    }
    std::unique_ptr<VELK::TimedAutomataSystem> previous = std::exchange(model, std::move(uploaded));
    try {
        ensureModelChecker();
    } catch (const ProtocolError&) {
        // The options in force refuse this model (the fastest trace's clock on a model that has
        // every clock a zone can hold, or clock differences): the upload is refused, not the
        // model, and the model before it stays current, as after a structural fault. Kept, the
        // refused model answered the next command after "trace 0" with its 4 GB zones.
        model = std::move(previous);
        throw;
    }
    previous.reset();
    if (model->hasErrors()) {
        writeRejection(out, *model);
        dropModelChecker();
        model.reset();
        return;
    }
    try {
        System& system = *checker->getSystem();
        system.returnState(system.makeInitialState());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::logic_error&) {
        throw;
    } catch (const std::exception& error) {
        // An initial state that violates its invariant is a fault of this model: refused, and
        // the server goes on without a model, as after a compile error.
        dropModelChecker();
        model.reset();
        throw ProtocolError("%s", error.what());
    }
    writeAcceptance(protocolVersion);
}

void Server::writeAcceptance(int protocolVersion)
{
    // Whatever allocates comes before the first word: memory that runs out halfway through a
    // written reply would leave the client half an "ok" before the out-of-memory reply.
    const System& system = *checker->getSystem();
    const IndexRuns variables = clientVariables(system);
    out << "ok\n";
    writeErrorList(out, "warning", model->getWarnings());
    out << ".\n1\n";
    for (int index : variables) {
        system.writeName(out, static_cast<size_t>(index));
        out << ' ';
    }
    out << "\n.\n";
    const std::vector<int>& clocks = system.getClocks();
    for (size_t c = 0; c < clocks.size(); ++c) {
        if (static_cast<int>(c) == hiddenClock()) continue;
        system.writeName(out, static_cast<size_t>(clocks[c]));
        out << ' ';
    }
    out << "\n.\n";
    for (const Counted<Process>& process : system.getProcesses()) {
        out << process->getName() << "\n" << process->getTemplateName() << "\n";
        for (const auto& [parameter, argument] : process->getArguments()) {
            out << parameter << "\n";
            writeDotStuffed(out, argument);
        }
        out << ".\n";
        if (protocolVersion == 3) {
            for (const Counted<Edge>& edge : process->getEdges()) out << edge->getNumber() << ' ';
            out << ".\n";
        }
    }
    out << ".\n";
}
