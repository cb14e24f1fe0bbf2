// Successor generation on Fischer's protocol: every transition of the states of one breadth-first
// layer through the stages of the search, measured stage by stage (each benchmark adds one stage).
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "compiler/compiler.h"
#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "pipeline/delay_filter.h"
#include "pipeline/lazy_copy_filter.h"
#include "pipeline/local_extrapolation_filter.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_filter.h"
#include "pipeline/transition_filter.h"
#include "runtime/channel_table.h"
#include "runtime/edge_tuple.h"
#include "runtime/extrapolation_info.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"

namespace {

std::string modelFile(int processes)
{
    const char* folder = std::getenv("QUORVA_MODELS_DIR");
    const std::filesystem::path base =
        folder != nullptr
            ? std::filesystem::path(folder)
            : std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "shared" / "models" / "generated";
    return (base / ("fischer_" + std::to_string(processes) + ".xml")).string();
}

/// Counts the successors that reach it and gives their states back (or keeps them).
class CountingSink : public pipeline::Sink<Successor>
{
public:
    bool put(Successor* x) override
    {
        ++count;
        if (keep != nullptr) {
            keep->push_back(x->state);
        } else {
            x->state->release();
        }
        return true;
    }
    long count = 0;
    std::vector<SymbolicState*>* keep = nullptr;
};

/// Counts the transitions of a batch; gives the source state back at the end marker.
class TransitionCounter : public pipeline::Sink<Successor>
{
public:
    bool put(Successor* x) override
    {
        if (*x->transition == nullptr) {
            x->state->release();
        } else {
            ++count;
        }
        return true;
    }
    long count = 0;
};

/// Fischer with n processes compiled, the stages of a search wired up to depth stages, and the
/// states of the breadth-first layer `layer` (duplicates kept: the layer is a workload).
class Workload
{
public:
    Workload(int processes, int layer)
    {
        ChannelTable::clear();
        if (VELK::parseXMLSystemFile(modelFile(processes).c_str(), &model, true) != 0 || model.hasErrors()) {
            throw std::runtime_error("cannot read " + modelFile(processes));
        }
        compiler = new Compiler(&model);
        system = compiler->compile();
        system->finalizeProcesses();
        bool separate = true;
        for (pipeline::Connectable* stage : stages()) {
            pipeline::sendProperty(*stage, pipeline::systemKey, system.get());
            pipeline::sendProperty(*stage, pipeline::expressionInfoKey, &noPropertyBounds);
            pipeline::sendProperty(*stage, pipeline::extrapolateLUKey, &separate);
            stage->init();
        }
        wire(4, &counter);
        std::vector<SymbolicState*> current{system->makeInitialState()};
        for (int step = 0; step < layer; ++step) {
            std::vector<SymbolicState*> following;
            counter.keep = &following;
            for (SymbolicState* state : current) expand(state);
            current.swap(following);
        }
        counter.keep = nullptr;
        states = current;
    }
    ~Workload()
    {
        for (SymbolicState* state : states) state->release();
        ChannelTable::clear();
        EdgeTupleTable::clear();
    }

    /// Connects the first depth stages after the transition filter, then sink.
    void wire(int depth, pipeline::Sink<Successor>* sink)
    {
        pipeline::Filter<Successor, Successor>* chain[] = {&copy, &successor, &delay, &extrapolation};
        if (depth == 0) {
            transitions.connect(sink);
            return;
        }
        transitions.connect(chain[0]);
        for (int k = 1; k < depth; ++k) chain[k - 1]->connect(chain[k]);
        chain[depth - 1]->connect(sink);
    }

    /// All successors of state, which the chain takes over.
    void expand(SymbolicState* state) { transitions.put(state); }

    std::vector<SymbolicState*> states;
    CountingSink counter;
    TransitionCounter transitionCounter;

private:
    std::vector<pipeline::Connectable*> stages()
    {
        return {&transitions, &copy, &successor, &delay, &extrapolation};
    }

    VELK::TimedAutomataSystem model;
    Counted<Compiler> compiler;
    Counted<System> system;
    ExtrapolationInfo noPropertyBounds;
    TransitionFilter transitions;
    LazyCopyFilter copy;
    SuccessorFilter successor;
    DelayFilter delay;
    LULocalExtrapolationFilter extrapolation;
};

/// Stage depth: 0 transition enumeration, 1 with a state per transition, 2 with guards and
/// updates, 3 with delay and invariants, 4 with extrapolation.
void successors(benchmark::State& run, int processes, int depth)
{
    Workload workload(processes, 4);
    pipeline::Sink<Successor>* sink =
        depth == 0 ? static_cast<pipeline::Sink<Successor>*>(&workload.transitionCounter) : &workload.counter;
    workload.wire(depth, sink);
    for (auto _ : run) {
        for (SymbolicState* state : workload.states) workload.expand(state->clone());
    }
    const long produced = depth == 0 ? workload.transitionCounter.count : workload.counter.count;
    run.counters["successors/s"] =
        benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kIsRate);
    run.counters["states"] = static_cast<double>(workload.states.size());
}

void registerAll()
{
    static const char* const stageNames[] = {"transitions", "copies", "guards_updates", "delay_invariants",
                                             "extrapolation"};
    for (int processes : {6, 10}) {
        for (int depth = 0; depth <= 4; ++depth) {
            const std::string name = "Fischer" + std::to_string(processes) + "/" + stageNames[depth];
            benchmark::RegisterBenchmark(name.c_str(), successors, processes, depth)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

const bool registered = (registerAll(), true);

}  // namespace
