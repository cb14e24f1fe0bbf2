// quorva-check: reads a model file and a query, runs one check with the chosen options and prints
// one line: verdict, states explored and stored, seconds and peak resident memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "runtime/counted.h"
#include "storage/statistics.h"
#include "verifier/abstract_job.h"
#include "verifier/model_checker.h"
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

std::string readQuery(const std::string& argument)
{
    std::ifstream file(argument);
    if (!file) return argument;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int usage()
{
    std::cerr << "usage: quorva-check MODEL.xml QUERY|QUERY-FILE [--order 0|1|2] [--representation 0-3]\n"
                 "       [--extrapolation 0-4] [--trace 0|1|2] [--criterion 0|1|3] [--reduction 0-2]\n"
                 "       [--hashbits N]\n";
    return 2;
}

bool parseOption(ModelCheckerOptions& options, const char* name, const char* value)
{
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    if (*value == '\0' || *end != '\0') return false;
    const int v = static_cast<int>(number);
    if (std::strcmp(name, "--order") == 0) {
        options.searchOrder = v;
    } else if (std::strcmp(name, "--representation") == 0) {
        options.representation = v;
    } else if (std::strcmp(name, "--extrapolation") == 0) {
        options.extrapolation = v;
    } else if (std::strcmp(name, "--trace") == 0) {
        options.traceKind = v;
    } else if (std::strcmp(name, "--criterion") == 0) {
        options.traceCriterion = v;
    } else if (std::strcmp(name, "--reduction") == 0) {
        options.reduction = v;
    } else if (std::strcmp(name, "--hashbits") == 0) {
        options.hashBits = v;
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return usage();
    ModelCheckerOptions options;
    options.representation = 0;
    options.progress = true;  // the job counts the explored states through its ticks
    for (int k = 3; k + 1 < argc; k += 2) {
        if (!parseOption(options, argv[k], argv[k + 1])) return usage();
    }
    if (argc % 2 == 0) return usage();

    VELK::TimedAutomataSystem model;
    try {
        // The reader throws on some faults of the document (an unknown element).
        if (VELK::parseXMLSystemFile(argv[1], &model, true) != 0 || model.hasErrors()) {
            for (const VELK::error_t& error : model.getErrors()) std::cerr << error.message << "\n";
            std::cerr << "cannot read " << argv[1] << "\n";
            return 1;
        }
        Counted<ModelChecker> checker(new ModelChecker(&model, options));
        Counted<PropertyBuilder> builder(checker->newPropertyBuilder());
        const std::string query = readQuery(argv[2]);
        if (builder->parse(query.c_str(), false) != 0 || model.hasErrors() ||
            builder->getProperties().empty()) {
            for (const VELK::error_t& error : model.getErrors()) std::cerr << error.message << "\n";
            std::cerr << "cannot read the query\n";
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
