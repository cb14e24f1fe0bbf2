// The server's job: one query lent to the model checker, with its progress reports.
#include "server/job.h"

#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>

#include "server/protocol.h"

uint64_t parseMemSize(const char* number, const char* unit)
{
    const uint64_t value = std::strtoull(number, nullptr, 10);
    if (std::strcmp(unit, "kb") == 0) return value;
    if (std::strcmp(unit, "b") == 0) return value / 1024;
    if (std::strcmp(unit, "mb") == 0) return value * 1024;
    if (std::strcmp(unit, "gb") == 0) return value * 1048576;
    return value;
}

void readMemInfo(MemoryInfo& info, const char* path)
{
    info = MemoryInfo();
    std::ifstream file(path);
    std::string name, number, unit;
    // The file is read as (name, number, unit) triples, as its lines hold.
    while (file >> name >> number >> unit) {
        const uint64_t value = parseMemSize(number.c_str(), unit.c_str());
        if (name == "MemTotal:") {
            info.memoryTotal = value;
        } else if (name == "MemFree:") {
            info.memoryFree = value;
        } else if (name == "Buffers:") {
            info.buffersAndCache = value;
        } else if (name == "Cached:") {
            info.buffersAndCache += value;
        } else if (name == "SwapTotal:") {
            info.swapTotal = value;
        } else if (name == "SwapFree:") {
            info.swapFree = value;
        }
    }
    info.memoryAndSwapTotal = info.memoryTotal + info.swapTotal;
    info.memoryAndSwapFree = info.memoryFree + info.swapFree;
}

bool outputClosed(int fd)
{
    if (fd < 0) return false;
    // A pipe whose reader has gone reports POLLERR, a socket whose peer has gone POLLHUP.
    pollfd probe{fd, 0, 0};
    return poll(&probe, 1, 0) == 1 && (probe.revents & (POLLERR | POLLHUP)) != 0;
}

Job::Job(Counted<System> forSystem, const PropertyRecord& record, std::ostream& out, int outputFd,
         bool progressLines)
    : system(std::move(forSystem)), line(record.line), number(record.index), type(record.type),
      property(record.expression), query(record.query),
      msPerTick(static_cast<int32_t>(1000 / std::max(1L, sysconf(_SC_CLK_TCK)))),
      pageSize(static_cast<int32_t>(sysconf(_SC_PAGESIZE))),
      statistics(new storage::DefaultStatisticsCollector()), out(out), outputFd(outputFd),
      progressLines(progressLines)
{}

void Job::setTraces(const Counted<Trace>& path, const Counted<Trace>& loop)
{
    pathTrace = path;
    loopTrace = loop;
}

void Job::error(const char* message) { throw ProtocolError("%s", message); }

void Job::watch()
{
    if (count <= threshold) {
        ++count;
        return;
    }
    // The clock is cheap and /proc is not: the files are read only when a line is due. While the
    // threshold is 0 this runs for every second state until the first second is over.
    const float secs = readClock();
    if (secs > 0) {
        endIfOutputClosed();
        if (progressLines) {
            readResources();
            printProgress();
        }
        mark = now;
        threshold = static_cast<int32_t>(static_cast<float>(count) / secs);
    } else {
        threshold *= 2;
    }
    count = 1;
}

void Job::endIfOutputClosed()
{
    if (!outputClosed(outputFd)) return;
    // A write would raise SIGPIPE, which ends the process; where the signal is ignored the write
    // fails instead, and so does the query.
    raise(SIGPIPE);
    out.setstate(std::ios::badbit);
    throw ProtocolError("Output closed");
}

float Job::sampleResources()
{
    const float secs = readClock();
    readResources();
    return secs;
}

float Job::readClock()
{
    timeval time{};
    gettimeofday(&time, nullptr);
    now = int64_t{time.tv_sec} * 1000 + time.tv_usec / 1000;
    return static_cast<float>(static_cast<uint64_t>(now - mark) / 1000);
}

void Job::readResources()
{
    readMemInfo(memory);
    std::ifstream stat("/proc/self/stat");
    std::string field;
    uint64_t values[38] = {};
    // Fields 1 and 2 (pid and the name in parentheses) are skipped; the name may hold blanks.
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close != std::string::npos) {
        const char* cursor = text.c_str() + close + 1;
        for (int k = 3; k <= 37 && *cursor != '\0'; ++k) {
            while (*cursor == ' ') ++cursor;
            char* end = nullptr;
            values[k] = std::strtoull(cursor, &end, 10);
            if (end == cursor) {  // the state letter (field 3) or another non-number
                while (*cursor != '\0' && *cursor != ' ') ++cursor;
            } else {
                cursor = end;
            }
        }
    }
    userTime = static_cast<int64_t>(values[14] + values[16]) * msPerTick;
    systemTime = static_cast<int64_t>(values[15] + values[17]) * msPerTick;
    virtualSize = values[23] >> 10;
    residentSize = (values[24] * static_cast<uint64_t>(pageSize)) >> 10;
    swapped = ((values[36] + values[37]) * static_cast<uint64_t>(pageSize)) >> 10;
}

void Job::printProgress()
{
    int32_t load = 0;
    if (loadLookedUp) {
        // Looked up again each time: the lists withdraw their descriptors when they die, so a
        // kept pointer would dangle in the line written after the search.
        storage::StatisticsDescriptor* descriptor = statistics->find("Load");
        if (descriptor != nullptr) load = descriptor->provider->statistic(descriptor->id);
    }
    loadLookedUp = true;
    out << "progress\n" << load;
    for (uint64_t figure :
         {virtualSize, residentSize, memory.buffersAndCache, memory.memoryFree, swapped, memory.swapFree,
          static_cast<uint64_t>(userTime), static_cast<uint64_t>(systemTime), static_cast<uint64_t>(now)})
        out << ' ' << figure;
    out << " .\n";
    out.flush();
}
