// The pipeline stage that records every successor passing it in the trace store.
#ifndef QUORVA_VERIFIER_TRACE_STORE_FILTER_H
#define QUORVA_VERIFIER_TRACE_STORE_FILTER_H

#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "verifier/trace_store.h"

class FilterConfiguration;

/// Gives each successor a trace record (its transition interned, its state's former trace identifier as
/// parent) and the record's index as trace identifier, then hands it on; a successor the next
/// stage rejects has its record removed again. No stage behind it may append records while it
/// handles a successor. Without a store, successors pass unrecorded.
class TraceStoreFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    /// "verifier:TRACESTORE" replaces the store (may be null); other keys are ignored.
    void setProperty(const char* key, void* value) override;
    bool put(Successor* successor) override;

private:
    Counted<TraceStore> store;
};

/// The "tracestore-filter" factory: a new TraceStoreFilter.
pipeline::Connectable* makeTraceStoreFilter(FilterConfiguration* configuration, const char* name);

#endif
