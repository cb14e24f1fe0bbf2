// quorva-check: reads a model file and a query, runs one check with the chosen options and prints
// one line: verdict, states explored and stored, seconds and peak resident memory.
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "runtime/counted.h"
#include "storage/statistics.h"
#include "verifier/abstract_job.h"
#include "verifier/model_checker.h"
#include "verifier/model_checker_options.h"
#include "verifier/property_builder.h"
#include "verifier/trace.h"
#include "verifier/verdict.h"

namespace {

/// A job that counts explored states and keeps the verdict.
class CheckJob : public AbstractJob
{
public:
    CheckJob(int type, VELK::expression_t property) : type(type), property(std::move(property)) {}

    void setTraces(const Counted<Trace>& path, const Counted<Trace>&) override { traceLength = path->size(); }
    void setStatus(int value) override { status = value; }
    int getType() override { return type; }
    VELK::expression_t getProperty() override { return property; }
    storage::DefaultStatisticsCollector* getStatistics() override { return statistics.get(); }
    void tick() override { ++explored; }
    [[noreturn]] void error(const char* message) override { throw std::runtime_error(message); }

    int stored()
    {
        storage::StatisticsDescriptor* size = statistics->find("Size");
        return size != nullptr ? size->provider->statistic(size->id) : -1;
    }

    int type;
    VELK::expression_t property;
    // Counted: the lists that publish on it hold references of their own.
    Counted<storage::DefaultStatisticsCollector> statistics{new storage::DefaultStatisticsCollector()};
    int status = jobNotRun;
    long explored = 0;
    int traceLength = -1;
};

/// The most a query file may hold: a query is a line or a few; /dev/zero is not one.
constexpr size_t maxQueryFileBytes = size_t{16} << 20;

/// Reads into text the contents of the query file named by argument, or argument itself when it
/// names no readable file. False for a file of more than maxQueryFileBytes, or an endless one.
bool readQuery(const std::string& argument, std::string& text)
{
    std::ifstream file(argument, std::ios::binary);
    if (!file) {
        text = argument;
        return true;
    }
    text.clear();
    char chunk[65536];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        const auto count = static_cast<size_t>(file.gcount());
        if (count > maxQueryFileBytes - text.size()) return false;
        text.append(chunk, count);
    }
    return true;
}

/// Writes each of the model's errors with its position, then what could not be done.
void reportErrors(const VELK::TimedAutomataSystem& model, const std::string& failure)
{
    for (const VELK::error_t& error : model.getErrors()) std::cerr << error << "\n";
    std::cerr << failure << "\n";
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int usage()
{
    std::cerr << "usage: quorva-check MODEL.xml QUERY|QUERY-FILE [--order 0-5] [--representation 0-3]\n"
                 "       [--extrapolation 0-4] [--trace 0|1|2] [--criterion 0|1|3] [--reduction 0-2]\n"
                 "       [--hashbits 5-32]\n";
    return 1;
}

/// An option of the tool: the field it sets and the values it takes.
struct ToolOption
{
    const char* name;
    int32_t ModelCheckerOptions::*field;
    const char* values;  ///< as the usage lists them
    bool (*accepts)(long value);
};

const ToolOption toolOptions[] = {
    {"--order", &ModelCheckerOptions::searchOrder, "0-5",
     [](long v) { return v >= breadthFirst && v <= closestToTargetFirst; }},
    {"--representation", &ModelCheckerOptions::representation, "0-3",
     [](long v) { return v >= dbmRepresentation && v <= convexHullRepresentation; }},
    {"--extrapolation", &ModelCheckerOptions::extrapolation, "0-4",
     [](long v) { return v >= automaticExtrapolation && v <= lowerUpperExtrapolation; }},
    {"--trace", &ModelCheckerOptions::traceKind, "0, 1 or 2",
     [](long v) { return v >= noTrace && v <= optimalTrace; }},
    // Criterion 2 (slowest) has no cost function: with an optimal trace it ended the tool.
    {"--criterion", &ModelCheckerOptions::traceCriterion, "0, 1 or 3",
     [](long v) { return v >= INT32_MIN && v <= INT32_MAX && hasCostFunction(static_cast<int32_t>(v)); }},
    {"--reduction", &ModelCheckerOptions::reduction, "0-2", [](long v) { return v >= 0 && v <= 2; }},
    {"--hashbits", &ModelCheckerOptions::hashBits, "5-32", [](long v) { return v >= 5 && v <= 32; }},
};

/// Sets the option name to value; false, with the reason on standard error, when the tool has
/// no such option or the option does not take the value.
bool parseOption(ModelCheckerOptions& options, const char* name, const char* value)
{
    for (const ToolOption& option : toolOptions) {
        if (std::strcmp(name, option.name) != 0) continue;
        char* end = nullptr;
        errno = 0;
        const long number = std::strtol(value, &end, 10);
        if (*value == '\0' || *end != '\0' || errno == ERANGE || !option.accepts(number)) {
            std::cerr << "quorva-check: " << name << " takes " << option.values << ", not '" << value << "'\n";
            return false;
        }
        options.*option.field = static_cast<int32_t>(number);
        return true;
    }
    std::cerr << "quorva-check: unknown option '" << name << "'\n";
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return usage();
    ModelCheckerOptions options;
    options.representation = 0;
    options.progress = true;  // the job counts the explored states through its ticks
    for (int k = 3; k < argc; k += 2) {
        if (k + 1 == argc) {
            std::cerr << "quorva-check: " << argv[k] << " needs a value\n";
            return usage();
        }
        if (!parseOption(options, argv[k], argv[k + 1])) return usage();
    }

    VELK::TimedAutomataSystem model;
    try {
        // The reader throws on some faults of the document (an unknown element).
        if (VELK::parseXMLSystemFile(argv[1], &model, true) != 0 || model.hasErrors()) {
            reportErrors(model, std::string("cannot read ") + argv[1]);
            return 1;
        }
        // The set-up compiles the model and adds the compiler's errors to the model's.
        Counted<ModelChecker> checker(new ModelChecker(&model, options));
        if (model.hasErrors()) {
            reportErrors(model, std::string("cannot compile ") + argv[1]);
            return 1;
        }
        Counted<PropertyBuilder> builder(checker->newPropertyBuilder());
        std::string query;
        if (!readQuery(argv[2], query)) {
            std::cerr << "quorva-check: the query file " << argv[2] << " holds more than " << maxQueryFileBytes
                      << " bytes (16 MB), the most a query file may hold\n";
            return 1;
        }
        if (builder->parse(query.c_str(), false) != 0 || model.hasErrors() ||
            builder->getProperties().empty()) {
            reportErrors(model, "cannot read the query");
            return 1;
        }
        const PropertyRecord& property = builder->getProperties().front();
        Counted<CheckJob> job(new CheckJob(property.type, property.expression));
        const auto start = std::chrono::steady_clock::now();
        checker->run(job.get());
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        for (const VELK::error_t& error : model.getErrors()) std::cerr << error.message << "\n";
        std::printf("verdict %c explored %ld stored %d seconds %.2f peak_mb %.0f\n",
                    statusLetter(job->status) != '\0' ? statusLetter(job->status) : '?', job->explored,
                    job->stored(), seconds.count(), peakMegabytes());
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
