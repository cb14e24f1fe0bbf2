// A compiled model with a recording sink behind the stage under test: shared by the tests of
// the successor-generation stages.
#ifndef QUORVA_TESTS_PIPELINE_SUCCESSOR_FIXTURE_H
#define QUORVA_TESTS_PIPELINE_SUCCESSOR_FIXTURE_H

#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiled_model_fixture.h"
#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/edge.h"
#include "runtime/edge_tuple.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"

namespace fixtures {

/// One successor as a recording sink saw it.
struct RecordedSuccessor
{
    /// The transition, copied (the filter's buffer is transient).
    std::vector<const Edge*> edges;
    /// The state; owned by the recorder unless it came in a transition filter's batch.
    SymbolicState* state = nullptr;
    Counted<Expression> condition;
};

/// A sink that records every successor it is given and answers `answer`. With batchProtocol
/// (behind a transition filter) the per-transition states are the sender's and only the end
/// marker's state is taken (and given back at once); otherwise every state is kept until the
/// recorder is cleared or destroyed.
class SuccessorRecorder : public pipeline::Sink<Successor>
{
public:
    explicit SuccessorRecorder(bool batchProtocol = false) : batchProtocol(batchProtocol) {}
    ~SuccessorRecorder() override { clear(); }

    bool put(Successor* x) override
    {
        RecordedSuccessor record;
        for (EdgeTuple e = x->transition; *e != nullptr; ++e) record.edges.push_back(*e);
        record.condition = x->condition;
        const bool endMarker = record.edges.empty();
        if (batchProtocol && endMarker) {
            ++endMarkers;
            x->state->release();
        } else {
            record.state = x->state;
            successors.push_back(std::move(record));
        }
        return answer;
    }

    /// Gives back every kept state and forgets the records.
    void clear()
    {
        if (!batchProtocol) {
            for (RecordedSuccessor& s : successors) s.state->release();
        }
        successors.clear();
        endMarkers = 0;
    }

    /// Each recorded transition as "P.e Q.f" (process name and edge number), one per entry.
    std::vector<std::string> transitions() const
    {
        std::vector<std::string> texts;
        for (const RecordedSuccessor& s : successors) {
            std::ostringstream text;
            for (const Edge* e : s.edges) {
                if (text.tellp() > 0) text << ' ';
                text << e->getProcess()->getName() << '.' << e->getNumber();
            }
            texts.push_back(text.str());
        }
        return texts;
    }

    bool answer = true;
    bool batchProtocol;
    int endMarkers = 0;
    std::vector<RecordedSuccessor> successors;
};

/// A compiled model whose initial state feeds the stage under test.
class SuccessorFixture : public CompiledModelFixture
{
protected:
    /// Interned transitions live in a process-wide table: emptied after every test, as the model
    /// checker empties it when it drops a model.
    void TearDown() override
    {
        EdgeTupleTable::clear();
        CompiledModelFixture::TearDown();
    }

    /// The initial state of the compiled model (pooled; the caller hands it on or releases it).
    SymbolicState* initialState() { return system->makeInitialState(); }
};

}  // namespace fixtures

#endif
