// The exact and convex-hull sweep-line passed/waiting lists.
#include "storage/sweep_line_list.h"

#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "storage/list_support.h"
#include "storage/progress_expression.h"

namespace storage {
namespace {
/// a[i] >= b[i] for every index of a.
bool dominates(const std::vector<int>& a, const std::vector<int>& b)
{
    // b is read at every index of a, so it must be at least as long as a.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] < b[i]) return false;
    return true;
}

/// a[i] != b[i] for some index of a.
bool differs(const std::vector<int>& a, const std::vector<int>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return true;
    return false;
}
}

CSSSweepLinePassedWaitingList::~CSSSweepLinePassedWaitingList() { disposeLayers(); }

void CSSSweepLinePassedWaitingList::setProperty(const char* key, void* value)
{
    if (prototype != nullptr) prototype->setProperty(key, value);
    for (Layer& layer : layers) layer.order->setProperty(key, value);
    if (key == pipeline::systemKey) {
        // The measures are rebuilt, one expression per progress measure of the system. The
        // progress vectors of existing layers are kept as they were.
        measures.clear();
        for (const ProgressMeasure& declaration : pipeline::systemKey.unwrap(value)->getProgressMeasures())
            measures.push_back(makeProgressExpression(declaration));
    } else if (key == pipeline::colorStateSetKey) {
        // The layers' components belong to the store they were made in: left in place they
        // would later remove unrelated entries of the new store.
        disposeLayers();
        store = pipeline::colorStateSetKey.unwrap(value);
    } else if (key == pipeline::stateOrderKey) {
        // The prototype is only a template: makeLayer asks it for a fresh empty order, so a new
        // state order reaches only layers made afterwards.
        prototype.reset(newStateOrder<key_t*>(*pipeline::stateOrderKey.unwrap(value)));
    } else if (key == pipeline::statisticsKey) {
        StatisticsCollector* collector = pipeline::statisticsKey.unwrap(value);
        // setCollector withdraws this list's descriptors from the old collector. Ids 1 and 2 are
        // then published, which are the only ids statistic answers.
        setCollector(collector);
        if (collector != nullptr) {
            collector->add({1, this, "Passed/Waiting set", "Size", "states", false, true, 1});
            collector->add({2, this, "Passed/Waiting set", "Load", "states", false, true, 1});
        }
    } else if (key == pipeline::minCostKey) {
        bound = *pipeline::minCostKey.unwrap(value);
    } else if (key == pipeline::pruningKey) {
        pruning = pipeline::pruningKey.unwrap(value);
    }
}

void CSSSweepLinePassedWaitingList::init()
{
    // clear builds the first layer when store and prototype are set, so that layer's order is
    // initialised here as well.
    clear();
    for (Layer& layer : layers) layer.order->init();
}

void CSSSweepLinePassedWaitingList::finish()
{
    clear();
    for (Layer& layer : layers) layer.order->finish();
}

CSSSweepLinePassedWaitingList::Layer CSSSweepLinePassedWaitingList::makeLayer(const std::vector<int>& vector)
{
    Layer layer;
    layer.progress = vector;
    // Needs both prototype and store. clear checks for them, but findOrCreateLayer does not.
    layer.order.reset(prototype->newEmpty());
    layer.persistent = store->newComponent();
    layer.transient = store->newComponent();
    layer.components = {layer.transient, layer.persistent};
    return layer;
}

CSSSweepLinePassedWaitingList::LayerPosition
CSSSweepLinePassedWaitingList::findOrCreateLayer(SymbolicState* state)
{
    progress.resize(measures.size());
    for (size_t i = 0; i < measures.size(); ++i) progress[i] = measures[i]->evaluate(state);
    LayerPosition first = layers.begin();
    LayerPosition last = layers.end();
    // The current layer narrows the search. With layers (0),(3),(5) and current (3), progress (4)
    // is searched from (3) on, stops at (5), and a layer (4) is inserted before it. Progress (2)
    // is searched only before (3), and a layer (2) is inserted before (3).
    if (currentLayer != layers.end()) {
        if (dominates(progress, currentLayer->progress)) {
            first = currentLayer;
        } else {
            last = currentLayer;
        }
    }
    LayerPosition found = first;
    while (found != last && !dominates(found->progress, progress)) ++found;
    // The walk may stop at last without testing it, so the exact-match test also covers the
    // current layer.
    if (found != layers.end() && !differs(found->progress, progress)) return found;
    const LayerPosition made = layers.insert(found, makeLayer(progress));
    // A new layer's order is initialised like the orders init reached.
    made->order->init();
    return made;
}

bool CSSSweepLinePassedWaitingList::isBehind(const Layer& layer) const
{
    // With no current layer (end), no layer is behind.
    return currentLayer != layers.end() && !dominates(layer.progress, currentLayer->progress);
}

void CSSSweepLinePassedWaitingList::storeInLayer(Layer& layer, bool behind, const CSS::Key& key,
                                                 const SymbolicState& s, const dbm::dbm_t& zone,
                                                 SymbolicState* queued)
{
    CSS::Entry* entry =
        insertNewEntry(*store, key, zone, behind ? layer.persistent : layer.transient, sizeof(key_t));
    auto* payload = static_cast<key_t*>(CSS::payloadOf(entry));
    payload->traceId = s.traceId;
    payload->storeFlag = s.storeFlag;
    // If queuing fails, the entry is taken out of the store again, so the store keeps no entry
    // that no order will hand out.
    try {
        if (queued != nullptr) {
            layer.order->put(queued, payload);
        } else {
            queueWithZone(*layer.order, s, zone, payload);
        }
    } catch (...) {
        store->removeEntry(entry);
        CSS::freeEntry(entry);
        throw;
    }
}

bool CSSSweepLinePassedWaitingList::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    if (releaseIfPruned(pruning, bound, s)) return false;
    Layer& layer = *findOrCreateLayer(s);
    bool behind = isBehind(layer);
    const CSS::Key key = store->makeKey(s);
    // The iterator moves on before the entry is related, because the loop may take the entry out
    // of its component.
    for (CSS::Iterator it = store->findKey(key, layer.components); it.entry != nullptr;) {
        CSS::Entry* entry = it.entry;
        store->nextWithSameKey(it);
        const CSS::Coverage coverage = store->relateAndEliminate(s->zone, traceMeasure(*s), entry);
        if (coverage == CSS::storedCovered) {
            // The new zone takes over the persistence of the entry it replaces.
            if (entry->component() == layer.persistent) behind = true;
            // The replaced entry stays in the layer's order. When popFromLayers reaches it,
            // component 0 marks it to be freed rather than handed out.
            store->setComponent(entry, 0);
        } else if (coverage != CSS::neitherCovered) {
            s->release();
            return false;
        }
    }
    // Each zone of the state becomes its own entry under the same key.
    for (const dbm::dbm_t& zone : s->zone) storeInLayer(layer, behind, key, *s, zone, nullptr);
    next->put(successor);
    return true;
}

bool CSSSweepLinePassedWaitingList::popFromLayers(SymbolicStateReference** out)
{
    while (currentLayer != layers.end()) {
        // Entries with component 0 were replaced or discarded; they are freed and skipped.
        while (currentLayer->order->get(&current)) {
            CSS::Entry* entry = CSS::entryOf(current);
            if (entry->component() != 0) {
                *out = this;
                return true;
            }
            CSS::freeEntry(entry);
        }
        // Once a layer's order is empty, its transient entries are swept out of the store while
        // its persistent ones stay.
        store->moveComponents({currentLayer->transient}, 0);
        // The first layer is never erased. Later layers are erased once they hold no persistent
        // entry.
        if (currentLayer != layers.begin() && store->entryCount(currentLayer->persistent) == 0) {
            disposeLayer(*currentLayer);
            currentLayer = layers.erase(currentLayer);
        } else {
            ++currentLayer;
        }
    }
    return false;
}

bool CSSSweepLinePassedWaitingList::get(SymbolicStateReference** out)
{
    if (popFromLayers(out)) return true;
    // Only this restart reaches states queued in layers behind the sweep. If it also finds
    // nothing, currentLayer is left at end.
    currentLayer = layers.begin();
    return popFromLayers(out);
}

int CSSSweepLinePassedWaitingList::size() const
{
    int queued = 0;
    for (const Layer& layer : layers) queued += layer.order->size();
    return queued;
}

int CSSSweepLinePassedWaitingList::statistic(int id)
{
    if (id == 2) return size();
    if (id != 1) unknownStatistic();
    uint32_t stored = 0;
    for (const Layer& layer : layers)
        stored += store->entryCount(layer.transient) + store->entryCount(layer.persistent);
    return static_cast<int>(stored);
}

void CSSSweepLinePassedWaitingList::disposeLayer(Layer& layer)
{
    key_t* payload;
    while (layer.order->get(&payload)) retireEntry(CSS::entryOf(payload));
    store->moveComponents(layer.components, 0);
    layer.order.reset();
}

void CSSSweepLinePassedWaitingList::disposeLayers()
{
    for (Layer& layer : layers) disposeLayer(layer);
    layers.clear();
    // Erasing invalidates the old iterator, so currentLayer returns to end.
    currentLayer = layers.end();
}

void CSSSweepLinePassedWaitingList::clear()
{
    disposeLayers();
    bound = noBound;
    // Without a store or prototype, no layer exists and get returns false.
    if (store.get() == nullptr || prototype == nullptr) return;
    layers.push_back(makeLayer(std::vector<int>(measures.size(), progressMinusInfinity)));
    currentLayer = layers.begin();
}

void CSSSweepLinePassedWaitingList::retrieve(SymbolicState* into)
{
    store->retrieveState(CSS::entryOf(current), into);
    into->storeFlag = current->storeFlag;
    into->traceId = current->traceId;
}

void CSSSweepLinePassedWaitingList::release(bool discard)
{
    CSS::Entry* entry = CSS::entryOf(current);
    // Persistent entries, and entries of other layers, stay stored even when discard is true.
    if (discard && entry->component() == currentLayer->transient) store->setComponent(entry, 0);
    retireEntry(entry);
}

bool CHSweepLinePassedWaitingList::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    if (releaseIfPruned(pruning, bound, s)) return false;
    // The hull leaves one zone, which is stored and queued with s.
    s->zone.convexHull();
    Layer& layer = *findOrCreateLayer(s);
    bool behind = isBehind(layer);
    const CSS::Key key = store->makeKey(s);
    for (CSS::Iterator it = store->findKey(key, layer.components); it.entry != nullptr;) {
        CSS::Entry* entry = it.entry;
        store->nextWithSameKey(it);
        const CSS::Coverage coverage = store->relateAndEliminate(s->zone, traceMeasure(*s), entry);
        if (coverage != CSS::neitherCovered && coverage != CSS::storedCovered) {
            s->release();
            return false;
        }
        // Both a merged entry and a covered entry are replaced, and the new hull takes over their
        // persistence.
        if (entry->component() == layer.persistent) behind = true;
        // The hull of both becomes the new zone, so each key keeps one entry per layer.
        if (coverage == CSS::neitherCovered) store->convexUnionWithEntry(s->zone, entry);
        store->setComponent(entry, 0);
    }
    storeInLayer(layer, behind, key, *s, *s->zone.begin(), s);
    next->put(successor);
    return true;
}

CSSSweepLinePassedWaitingList* newCSSSweepLinePassedWaitingList()
{
    return new CSSSweepLinePassedWaitingList();
}
CHSweepLinePassedWaitingList* newCHSweepLinePassedWaitingList() { return new CHSweepLinePassedWaitingList(); }
}
