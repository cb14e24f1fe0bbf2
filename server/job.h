// The server's job: one query lent to the model checker, with its progress reports.
#ifndef QUORVA_SERVER_JOB_H
#define QUORVA_SERVER_JOB_H

#include <cstdint>
#include <iosfwd>

#include "runtime/counted.h"
#include "runtime/system.h"
#include "storage/statistics.h"
#include "verifier/abstract_job.h"
#include "verifier/property_builder.h"
#include "verifier/ssql_job.h"
#include "verifier/trace.h"

/// Memory figures of the machine in kB, from "/proc/meminfo" (zero when it cannot be read).
struct MemoryInfo
{
    uint64_t memoryTotal = 0;
    uint64_t buffersAndCache = 0;
    uint64_t memoryFree = 0;
    uint64_t swapTotal = 0;
    uint64_t swapFree = 0;
    uint64_t memoryAndSwapTotal = 0;
    uint64_t memoryAndSwapFree = 0;
};

/// Reads "/proc/meminfo" (or path) into info.
void readMemInfo(MemoryInfo& info, const char* path = "/proc/meminfo");
/// The number text scaled by its unit to kB: "kb" as it is, "b" / 1024, "mb" * 1024, "gb" * 1048576.
uint64_t parseMemSize(const char* number, const char* unit);

/// True when the client has closed the other end of the output descriptor fd (-1: never).
bool outputClosed(int fd);

/// One query under verification; writes progress lines to out while the search runs.
class Job : public AbstractJob
{
public:
    /// A job writing to out, whose descriptor is outputFd (-1 when it has none).
    /// progressLines: tick writes a progress line about once a second; without it, tick only
    /// watches the output at that cadence.
    Job(Counted<System> system, const PropertyRecord& record, std::ostream& out, int outputFd,
        bool progressLines);

    void setTraces(const Counted<Trace>& path, const Counted<Trace>& loop) override;
    void setStatus(int value) override { status = value; }
    int getType() override { return type; }
    VELK::expression_t getProperty() override { return property; }
    storage::DefaultStatisticsCollector* getStatistics() override { return statistics.get(); }
    void tick() override { watch(); }
    /// Work that explores no state (a transition of one state's successors, a round of widening a
    /// cycle) counts towards the cadence of the checks and the lines as a state does.
    void reportWork() override { watch(); }
    [[noreturn]] void error(const char* message) override;
    SSQLJob* getQuery() override { return query.get(); }

    /// Takes a sample of the machine and the process; answers the whole seconds since the mark.
    float sampleResources();
    /// Writes one progress line and flushes.
    void printProgress();

    int getStatus() const { return status; }
    const Counted<Trace>& getPathTrace() const { return pathTrace; }
    const Counted<Trace>& getLoopTrace() const { return loopTrace; }

private:
    /// Counts one step; about once a second checks the output and writes a progress line.
    void watch();
    /// Reads the time of day into now; answers the whole seconds since the mark.
    float readClock();
    /// Reads the memory figures and the process's times and sizes from /proc.
    void readResources();
    /// Ends the process, as a write to the output would, when the client has closed it.
    void endIfOutputClosed();

    Counted<System> system;
    int32_t line;
    int32_t number;
    int32_t type;
    VELK::expression_t property;
    Counted<SSQLJob> query;
    Counted<Trace> pathTrace;
    Counted<Trace> loopTrace;
    int32_t status = jobNotRun;
    bool loadLookedUp = false;
    int32_t count = 0;
    int32_t threshold = 0;
    MemoryInfo memory;
    uint64_t virtualSize = 0;
    uint64_t residentSize = 0;
    uint64_t swapped = 0;
    int64_t mark = 0;
    int64_t now = 0;
    int64_t userTime = 0;
    int64_t systemTime = 0;
    int32_t msPerTick;
    int32_t pageSize;
    // Counted: the lists that publish on it hold references of their own.
    Counted<storage::DefaultStatisticsCollector> statistics;
    std::ostream& out;
    int outputFd;
    bool progressLines;
};

#endif
