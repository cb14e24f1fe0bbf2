// The command loop: greeting, dispatch through the command table, error replies and exit codes.
#include "server/server.h"

#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>

#include "base/version.h"
#include "lang/core/system.h"
#include "server/protocol.h"

namespace {
struct Command
{
    const char* word;
    Server::Handler handler;  ///< null for "quit"
};
}  // namespace

Server::Server(std::istream& in, std::ostream& out, int outputFd, bool oldSyntax)
    : in(in), out(out), outputFd(outputFd), oldSyntax(oldSyntax)
{}

Server::~Server() { dropModelChecker(); }

bool Server::dispatch(const std::string& line)
{
    static const Command commands[] = {
        {"quit", nullptr},
        {"version", &Server::version},
        {"setOptions", &Server::setOptions},
        {"getOptionsInfo", &Server::getOptionsInfo},
        {"newXMLSystem2", &Server::newXMLSystem2},
        {"newXMLSystem3", &Server::newXMLSystem3},
        {"modelCheck", &Server::modelCheck},
        {"getSystemInfo", &Server::getSystemInfo},
        {"getInitialState", &Server::getInitialState},
        {"getTransitions", &Server::getTransitions},
        {"concreteGetInitial", &Server::concreteGetInitial},
        {"concreteGetSuccessor", &Server::concreteGetSuccessor},
        {"concreteModelCheck", &Server::concreteModelCheck},
    };
    for (const Command& command : commands) {
        if (line != command.word) continue;
        if (command.handler == nullptr) return false;
        (this->*command.handler)();
        return true;
    }
    // Not a ProtocolError: its message buffer would cut a long line of escapes, and its format
    // would stop at a NUL byte in the line.
    writeUnknownCommandReply(out, line);
    return true;
}

int Server::run()
{
    out << "ok\n.\n" << std::flush;
    std::string line;
    for (;;) {
        int status = goOn;
        try {
            status = serveCommand(line);
        } catch (const std::bad_alloc&) {
            // Memory ran out in a command or while its fault was answered (the message of an
            // error reply is a string too): when nothing of a reply went out, the out-of-memory
            // reply is the answer, and the server goes on.
            answerOutOfMemory();
        }
        if (status != goOn) return status;
        out.flush();
    }
}

int Server::serveCommand(std::string& line)
{
    // Within the handlers: reading the line allocates too.
    if (!readBoundedLine(in, line, maxCommandLine)) {
        dropModelChecker();
        return 0;
    }
    if (line.empty()) return goOn;
    try {
        if (!dispatch(line)) return 0;
    } catch (const ProtocolError& error) {
        writeErrorReply(out, error.what());
    } catch (const InputError& error) {
        writeErrorReply(out, error.what());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        writeErrorReply(out, std::string("CAUGHT EXCEPTION: ") + error.what());
        out.flush();
        std::cerr << "quorva-server: internal error: " << error.what() << std::endl;
        dropModelChecker();
        return 1;
    }
    return goOn;
}

void Server::answerOutOfMemory() noexcept
{
    // The search that ran out of memory may have left its checker half-built: drop it, which
    // frees its states, so the next command starts from a consistent state. Neither the drop
    // nor the reply allocates.
    dropModelChecker();
    writeOutOfMemoryReply(out);
}

void Server::ensureModelChecker()
{
    if (checker) return;
    if (!model) throw ProtocolError("No system received");
    // The option checks refuse combinations such as a fastest trace on a model with clock
    // differences: the client's choice, answered; the model stays for other options.
    // Every explored state reaches the job, which watches at that cadence for a client that has
    // gone; it writes progress lines only when the progress flag was set at this point.
    ModelCheckerOptions checkerOptions = options;
    checkerOptions.progress = true;
    answerClientFaults(
        [&] { checker = Counted<ModelChecker>(new ModelChecker(model.get(), checkerOptions)); });
    checkerReportsProgress = options.progress;
}

void Server::dropModelChecker() { checker = Counted<ModelChecker>(); }

System& Server::currentSystem()
{
    ensureModelChecker();
    System* system = checker->getSystem().get();
    if (system == nullptr) throw ProtocolError("No system received");
    return *system;
}

void Server::version()
{
    out << "ok\n";
    writeDotStuffed(out, QUORVA_VERSION_BANNER);
}

void Server::concreteModelCheck() { out << "ok\n.\n"; }
