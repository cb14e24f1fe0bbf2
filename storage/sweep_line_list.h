// Sweep-line passed/waiting lists: states in layers of progress, deleted once swept past.
#ifndef QUORVA_STORAGE_SWEEP_LINE_LIST_H
#define QUORVA_STORAGE_SWEEP_LINE_LIST_H

#include <list>
#include <memory>
#include <vector>

#include "storage/passed_waiting_list.h"

class Expression;

namespace storage {
/// Sweep-line exploration over the model's progress measures: states go to layers by their
/// progress vector; the sweep hands out the layers from low progress to high and removes a
/// layer's transient states when its order runs empty. A state stored behind the sweep line
/// (lower progress than the current layer) is persistent: kept for good, and explored when the
/// sweep restarts from the first layer.
class CSSSweepLinePassedWaitingList : public PassedWaitingList,
                                      public AbstractStatisticsProvider,
                                      public SymbolicStateReference
{
public:
    using key_t = CSSPassedWaitingList::key_t;

    /// The states of one progress vector.
    struct Layer
    {
        std::vector<int> progress;
        std::unique_ptr<StateOrder<key_t*>> order;
        int transient = 0;             ///< states stored at or ahead of the sweep line
        int persistent = 0;            ///< states stored behind it, never swept away
        CSS::ComponentSet components;  ///< {transient, persistent}
    };

    CSSSweepLinePassedWaitingList() = default;
    /// Disposes of every layer.
    ~CSSSweepLinePassedWaitingList() override;

    /// Forwards every key to the orders first.
    void setProperty(const char* key, void* value) override;
    /// clear, then init of the layer orders.
    void init() override;
    /// clear, then finish of the layer orders.
    void finish() override;

    /// Stores the part of the state no entry of its layer covers; false when none is left.
    bool put(Successor* successor) override;
    /// Sweeps on; when the sweep runs out, restarts once from the first layer.
    bool get(SymbolicStateReference** out) override;
    /// Queued items of every layer, removed entries included.
    int size() const override;
    /// 1: stored entries of every layer; 2: size; others throw Bug.
    int statistic(int id) override;
    /// Null: swept states are gone.
    pipeline::Source<SymbolicStateReference*>* enumerate() override { return nullptr; }
    /// Disposes of every layer and starts again with one layer at minus infinity.
    void clear() override;

    void retrieve(SymbolicState* into) override;
    /// discard true removes a transient entry of the current layer; otherwise the entry stays.
    void release(bool discard) override;

    /// Number of layers.
    size_t layerCount() const { return layers.size(); }

protected:
    using LayerPosition = std::list<Layer>::iterator;

    /// The layer of state's progress vector, made when the searched range has none.
    LayerPosition findOrCreateLayer(SymbolicState* state);
    /// True when layer lies behind the current one.
    bool isBehind(const Layer& layer) const;
    /// Stores zone of key's state in layer and queues it with queued (the state the order reads).
    void storeInLayer(Layer& layer, bool behind, const CSS::Key& key, const SymbolicState& s,
                      const dbm::dbm_t& zone, SymbolicState* queued);

    Counted<CSS> store;
    std::list<Layer> layers;
    LayerPosition currentLayer = layers.end();
    key_t* current = nullptr;
    int bound = 0x3fffffff;
    pipeline::CostFunction pruning = nullptr;

private:
    bool popFromLayers(SymbolicStateReference** out);
    void disposeLayer(Layer& layer);
    void disposeLayers();
    Layer makeLayer(const std::vector<int>& progress);

    std::unique_ptr<StateOrder<key_t*>> prototype;
    std::vector<Counted<Expression>> measures;
    std::vector<int> progress;  // scratch of findOrCreateLayer
};

/// The convex-hull sweep-line list: one hull per discrete part and layer.
class CHSweepLinePassedWaitingList : public CSSSweepLinePassedWaitingList
{
public:
    bool put(Successor* successor) override;
};

/// A new exact sweep-line list with no prototype order, store or measures.
CSSSweepLinePassedWaitingList* newCSSSweepLinePassedWaitingList();
/// A new convex-hull sweep-line list with no prototype order, store or measures.
CHSweepLinePassedWaitingList* newCHSweepLinePassedWaitingList();
}

#endif
