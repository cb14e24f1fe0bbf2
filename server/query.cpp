// The commands "modelCheck" and "getSystemInfo": a query's verdict, trace and state-set values.
#include <ostream>
#include <stdexcept>

#include "base/exceptions.h"
#include "lang/core/system.h"
#include "runtime/edge.h"
#include "runtime/exceptions.h"
#include "runtime/pooled_state.h"
#include "runtime/state_writer.h"
#include "runtime/symbolic_state.h"
#include "server/job.h"
#include "server/protocol.h"
#include "server/server.h"
#include "verifier/property_builder.h"
#include "verifier/trace_path.h"
#include "verifier/verdict.h"

void Server::modelCheck()
{
    // The query is read before anything can fail, so that its lines never run as commands.
    std::string text;
    if (!readPayload(in, text)) throw ProtocolError("Protocol violation when receiving property");
    ensureModelChecker();

    Counted<PropertyBuilder> builder(checker->newPropertyBuilder());
    builder->parse(text.c_str(), false);
    if (model->hasErrors()) {
        const std::string message = model->getErrors().front().message;
        model->clearErrors();
        model->clearWarnings();
        throw InputError(message);
    }
    if (builder->getProperties().size() != 1) throw ProtocolError("Can only handle one property at a time");

    Counted<Job> job(new Job(checker->getSystem(), builder->getProperties().front(), out, outputFd,
                             checkerReportsProgress));
    if (options.progress) {
        job->sampleResources();
        job->printProgress();
    }
    // E.g. a SystemException for an option the checker cannot serve, or a RuntimeException of the
    // model's byte code: the client's fault, answered, and the server goes on.
    answerClientFaults([&] { checker->run(job.get()); });
    if (options.progress) {
        job->sampleResources();
        job->printProgress();
    }
    const char letter = statusLetter(job->getStatus());
    if (letter == '\0') {
        out << "ok\n";
        throw Bug("Internal error");
    }
    // The verdict goes out when its trace is made: memory that runs out while the trace is
    // made leaves the out-of-memory reply alone, not after half a verdict. A trace that cannot
    // be made is reported after the sizes, so that part goes out before the error reply.
    ReplyText reply;
    try {
        writeVerdict(reply.stream(), *job, letter);
    } catch (const ProtocolError&) {
        reply.writeTo(out);
        throw;
    }
    reply.writeTo(out);
    model->clearErrors();
    model->clearWarnings();
}

void Server::writeVerdict(std::ostream& out, Job& job, char letter)
{
    out << "ok\n" << letter << "\n.\n";
    if (job.getPathTrace()) {
        writeTrace(out, job);
    } else {
        out << "-1 0 \n";
    }
    if (SSQLJob* query = job.getQuery()) {
        for (int32_t k = 0; k < query->getCodeSize(); ++k) out << query->getCodeWord(k) << ' ';
        out << "\n.\n";
    }
}

void Server::writeTrace(std::ostream& out, Job& job)
{
    const Counted<Trace> joined = concatTraces(job.getPathTrace(), job.getLoopTrace());
    System& system = *checker->getSystem();
    const PooledState initial(system.makeInitialState());
    Counted<Expression> expression;
    if (job.getType() != leadsToProperty) expression = checker->makePropertyExpression(&job);
    Counted<Path> last;
    try {
        last = makeTracePath(&checker->getFilterConfiguration(), initial.get(), joined, expression);
    } catch (const RuntimeException&) {
        // Reported below, after the sizes, as the reply's next item.
    }
    const int32_t loopSize = job.getLoopTrace() ? job.getLoopTrace()->size() : 0;
    out << joined->size() << ' ' << loopSize << "\n";
    if (!last) throw ProtocolError("Cannot generate trace");
    const Path* node = last->linkForward();
    writeSymbolicStateData(*node->getState(), out, true);
    for (node = node->getNext(); node != nullptr; node = node->getNext()) {
        writeTransition(out, node->getTransition());
        writeSymbolicStateData(*node->getState(), out, true);
    }
    out << "\n.\n";
}

void Server::getSystemInfo()
{
    options.progress = true;
    MemoryInfo memory;
    readMemInfo(memory);
    out << "ok\n"
        << memory.memoryAndSwapTotal << ' ' << memory.memoryTotal << ' ' << memory.swapTotal << "\n.\n";
}
