// quorva-check: reads a model file and a query, runs one check with the chosen options and prints
// one line: verdict, states explored and stored, seconds and peak resident memory.
#include <sys/resource.h>

#include <algorithm>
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
#include <utility>
#include <vector>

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

/// The words joined as a list: "1", "1 or 3", "0, 1 or 3".
std::string listed(const std::vector<std::string>& words)
{
    std::string list;
    for (size_t k = 0; k < words.size(); ++k) {
        if (k > 0) list += k + 1 == words.size() ? " or " : ", ";
        list += words[k];
    }
    return list;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

/// The criteria that a search for a trace of the kind in the order takes, as the help lists
/// them ("1 or 3"): those of the criterion option that takesCriterion accepts.
std::string takenCriteria(int32_t traceKind, int32_t searchOrder)
{
    if (ignoresCriterion(traceKind, searchOrder)) return "any (ignored)";
    std::vector<std::string> taken;
    for (int32_t criterion = noCriterion; criterion <= shortestTrace; ++criterion) {
        if (hasCostFunction(criterion) && takesCriterion(traceKind, searchOrder, criterion))
            taken.push_back(std::to_string(criterion));
    }
    return listed(taken);
}

/// Writes the line of the help that says which criteria a trace of the kind takes: in the
/// default order, then in the orders that take others, grouped by their list.
void writeCriteriaOfTrace(std::ostream& out, int32_t kind)
{
    const char* const traceNames[] = {"none", "some", "optimal"};
    const std::string inDefaultOrder = takenCriteria(kind, breadthFirst);
    out << "  --trace " << kind << " (" << traceNames[kind] << "): " << inDefaultOrder;
    std::vector<std::pair<std::string, std::vector<std::string>>> ordersByCriteria;
    for (int32_t order = depthFirst; order <= closestToTargetFirst; ++order) {
        const std::string criteria = takenCriteria(kind, order);
        if (criteria == inDefaultOrder) continue;
        auto group = std::find_if(ordersByCriteria.begin(), ordersByCriteria.end(),
                                  [&criteria](const auto& entry) { return entry.first == criteria; });
        if (group == ordersByCriteria.end()) group = ordersByCriteria.insert(group, {criteria, {}});
        group->second.push_back(std::to_string(order));
    }
    for (const auto& [criteria, orders] : ordersByCriteria)
        out << "; with --order " << listed(orders) << ": " << criteria;
    out << "\n";
}

/// Writes the usage and the criteria each trace takes; answers status.
int usage(std::ostream& out = std::cerr, int status = 1)
{
    out << "usage: quorva-check MODEL.xml QUERY|QUERY-FILE [--order 0-5] [--representation 0-3]\n"
           "       [--extrapolation 0-4] [--trace 0|1|2] [--criterion 0|1|3] [--reduction 0-2]\n"
           "       [--hashbits 5-32]\n"
           "The criteria each trace takes (0 none, the default; 1 fastest; 3 shortest):\n";
    for (int32_t kind = noTrace; kind <= optimalTrace; ++kind) writeCriteriaOfTrace(out, kind);
    return status;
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
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return usage(std::cout, 0);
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
    // Refused as the help says, before the model is read: "--trace 2" alone listed criterion 0
    // in the help and was then refused by the model checker.
    if (!takesCriterion(options.traceKind, options.searchOrder, options.traceCriterion)) {
        std::cerr << "quorva-check: --trace " << options.traceKind << " with --order " << options.searchOrder
                  << " takes --criterion " << takenCriteria(options.traceKind, options.searchOrder)
                  << ", not " << options.traceCriterion << "\n";
        return usage();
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
