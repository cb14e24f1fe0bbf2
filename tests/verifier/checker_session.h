// A model checker on a model of tests/models, driven through ModelChecker::run as the server
// drives it, with a job that records what the run reports.
#ifndef QUORVA_TESTS_VERIFIER_CHECKER_SESSION_H
#define QUORVA_TESTS_VERIFIER_CHECKER_SESSION_H

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/compiled_model_fixture.h"
#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "runtime/symbolic_state.h"
#include "storage/statistics.h"
#include "verifier/abstract_job.h"
#include "verifier/model_checker.h"
#include "verifier/property_builder.h"
#include "verifier/trace.h"
#include "verifier/trace_path.h"

namespace verifiertest {

/// A representation of stored states, named for test names.
struct RepresentationCase
{
    const char* name;
    int representation;
};

/// Shown by name when gtest prints a parameter.
inline void PrintTo(const RepresentationCase& row, std::ostream* out) { *out << row.name; }

inline const RepresentationCase exactCase{"Exact", dbmRepresentation};
inline const RepresentationCase compactCase{"Compact", compactRepresentation};
inline const RepresentationCase bitStateCase{"BitState", bitStateRepresentation};
inline const RepresentationCase convexHullCase{"ConvexHull", convexHullRepresentation};

/// The default options with store's representation and a small hash table.
inline ModelCheckerOptions optionsWith(const RepresentationCase& store)
{
    ModelCheckerOptions options;
    options.representation = store.representation;
    options.hashBits = 16;
    return options;
}

/// Raised by RecordingJob::error: the run refused the query.
struct JobRefused : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// A job that records what the checker reports: status, traces, explored states and (through
/// its statistics collector) the states stored.
class RecordingJob : public AbstractJob
{
public:
    RecordingJob(int type, VELK::expression_t property) : type(type), property(std::move(property)) {}

    void setTraces(const Counted<Trace>& p, const Counted<Trace>& l) override
    {
        path = p;
        loop = l;
    }
    void setStatus(int value) override { status = value; }
    int getType() override { return type; }
    VELK::expression_t getProperty() override { return property; }
    storage::DefaultStatisticsCollector* getStatistics() override { return statistics.get(); }
    void tick() override { ++explored; }
    void error(const char* message) override { throw JobRefused(message); }

    /// The states the search's list stored, or -1 when it published no size.
    long stored()
    {
        storage::StatisticsDescriptor* size = statistics->find("Size");
        return size != nullptr ? size->provider->statistic(size->id) : -1;
    }

    int type;
    VELK::expression_t property;
    int status = jobNotRun;
    long explored = 0;
    Counted<Trace> path;
    Counted<Trace> loop;
    // Counted: the lists that publish on it hold references of their own.
    Counted<storage::DefaultStatisticsCollector> statistics{new storage::DefaultStatisticsCollector()};
};

/// A model read from text (old syntax) or from a file of tests/models, with one checker on it;
/// queries are parsed as the server parses them.
class CheckerSession
{
public:
    /// The model in file (".xml": the XML reader, else the text syntax) under options.
    static CheckerSession fromFile(const std::string& file, const ModelCheckerOptions& options)
    {
        const bool xml = file.size() > 4 && file.compare(file.size() - 4, 4, ".xml") == 0;
        return CheckerSession(fixtures::modelText(file), xml, options, file);
    }

    CheckerSession(const std::string& text, bool xml, const ModelCheckerOptions& options,
                   const std::string& name = "the model")
    {
        const bool read = xml ? VELK::parseXMLSystem(text.c_str(), &model, true) == 0
                              : VELK::parseTextSystem(text.c_str(), &model, true);
        if (!read || model.hasErrors())
            throw std::runtime_error("cannot read " + name + ": " + fixtures::errorsOf(model));
        checker = new ModelChecker(&model, options);
    }

    /// A job for query; the builder's refusal as std::runtime_error with the model's errors.
    Counted<RecordingJob> job(const std::string& query)
    {
        Counted<PropertyBuilder> builder(checker->newPropertyBuilder());
        builders.push_back(builder);
        // The parse also answers failure for errors the model had before (a failed run adds
        // its fault there): only new errors refuse the query.
        const size_t errorsBefore = model.getErrors().size();
        builder->parse(query.c_str(), false);
        if (model.getErrors().size() != errorsBefore || builder->getProperties().empty()) {
            throw std::runtime_error(fixtures::errorsOf(model));
        }
        const PropertyRecord& property = builder->getProperties().front();
        return Counted<RecordingJob>(new RecordingJob(property.type, property.expression));
    }

    Counted<RecordingJob> run(const std::string& query)
    {
        Counted<RecordingJob> result = job(query);
        checker->run(result.get());
        return result;
    }

    /// Runs query and answers the message of the exception that left the run ("" for none).
    std::string runFailing(const std::string& query, Counted<RecordingJob>& result)
    {
        result = job(query);
        try {
            checker->run(result.get());
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    /// The last node of the job's path replayed from a fresh initial state, ending in a state
    /// that satisfies the expression handed to the checker; null when the replay finds none.
    Counted<Path> replay(RecordingJob* done)
    {
        return replayTrace(done->path, checker->makePropertyExpression(done));
    }

    /// The last node of trace replayed from a fresh initial state, ending in a state that
    /// satisfies target (when given); null when the replay finds none.
    Counted<Path> replayTrace(const Counted<Trace>& trace, const Counted<Expression>& target)
    {
        SymbolicState* initial = checker->getSystem()->makeInitialState();
        Counted<Path> last;
        try {
            last = makeTracePath(&checker->getFilterConfiguration(), initial, trace, target);
        } catch (...) {
            initial->release();
            throw;
        }
        initial->release();
        return last;
    }

    VELK::TimedAutomataSystem model;  // declared first: the checker must go before it
    std::vector<Counted<PropertyBuilder>> builders;
    Counted<ModelChecker> checker;
};

}  // namespace verifiertest

#endif
