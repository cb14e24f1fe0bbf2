// The server: its state, the command loop and the handlers of the protocol's commands.
#ifndef QUORVA_SERVER_SERVER_H
#define QUORVA_SERVER_SERVER_H

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "runtime/counted.h"
#include "verifier/model_checker.h"
#include "verifier/model_checker_options.h"

namespace VELK {
class TimedAutomataSystem;
}
class ConcreteState;
class Edge;
class SymbolicState;

/// One client session on an input and an output stream: the current model, the option record
/// and the current model checker, kept between commands.
class Server
{
public:
    /// A server on in and out, whose descriptor is outputFd (-1 when it has none, so that a
    /// client who has gone is never noticed); oldSyntax selects the old syntax for uploaded models.
    Server(std::istream& in, std::ostream& out, int outputFd, bool oldSyntax);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// Greets and serves commands until "quit" or the end of input; answers the exit status.
    int run();

    /// The handler of one command word (its payload follows on the input).
    using Handler = void (Server::*)();

private:
    // Command handlers, one per command word.
    void version();
    void setOptions();
    void getOptionsInfo();
    void newXMLSystem2() { newXMLSystem(2); }
    void newXMLSystem3() { newXMLSystem(3); }
    void modelCheck();
    void getSystemInfo();
    void getInitialState();
    void getTransitions();
    void concreteGetInitial();
    void concreteGetSuccessor();
    void concreteModelCheck();

    /// What serveCommand answers when the server goes on.
    static constexpr int goOn = -1;
    /// Reads one command line into line and runs it, answering its faults but exhausted memory:
    /// goOn, or the exit status when the server ends ("quit", the end of input, an internal error).
    int serveCommand(std::string& line);
    /// Drops the model checker and writes the out-of-memory reply.
    void answerOutOfMemory() noexcept;
    /// Runs one command line; false for "quit".
    bool dispatch(const std::string& line);
    void newXMLSystem(int protocolVersion);
    /// Reads, checks and compiles an uploaded model and answers with its description or errors.
    void installModel(int protocolVersion);
    void writeAcceptance(int protocolVersion);
    /// The reply to a query whose verdict is letter: the verdict, its trace and the values
    /// of its query block.
    void writeVerdict(std::ostream& out, class Job& job, char letter);
    void writeTrace(std::ostream& out, class Job& job);
    void applyOption(const std::string& name, const std::string& value);
    /// Builds the model checker of the current model unless one exists; "No system received"
    /// without a model.
    void ensureModelChecker();
    void dropModelChecker();
    /// The runtime system of the current model checker; "No system received" without one.
    System& currentSystem();
    /// Reads a symbolic state of the current system from the input (owned by the caller).
    SymbolicState* readSymbolicState();
    /// Writes the "0" and "2" groups of the transitions enabled in state.
    void writeTransitions(std::ostream& reply, System& system, const SymbolicState& state);
    /// Writes a "1" group for each zone of the deadlocked part of state, which is left in it.
    void writeDeadlockedPart(std::ostream& reply, System& system, SymbolicState& state);
    /// Fires the transition that the model offers from state with the set of edges, which
    /// becomes the successor, and writes the successor and the delay windows of the
    /// transitions enabled from it.
    void writeConcreteStep(std::ostream& reply, System& system, ConcreteState& state,
                           const std::vector<const Edge*>& edges);

    std::istream& in;
    std::ostream& out;
    int outputFd;
    bool oldSyntax;
    std::unique_ptr<VELK::TimedAutomataSystem> model;
    Counted<ModelChecker> checker;
    /// Whether the progress flag was set when the current model checker was built: only then
    /// does a query report progress for its explored states.
    bool checkerReportsProgress = false;
    ModelCheckerOptions options;
    int zoneFormat = 1;
};

#endif
