// The commands "setOptions" and "getOptionsInfo": the option record and its description.
#include <cerrno>
#include <cstdlib>
#include <ostream>

#include "server/protocol.h"
#include "server/server.h"

namespace {
int integerValue(const std::string& value)
{
    const char* text = value.c_str();
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    // "99999999999" would wrap into an unrelated int value: refuse it like text.
    if (end == text || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        throw ProtocolError("Bad integer value");
    return static_cast<int>(number);
}

const char* const optionsDescription =
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<server>"
    "<option name='order' type='choice' default='0' display='Search Order'>"
    "<choice name='0' display='Breadth First'/>"
    "<choice name='1' display='Depth First'/>"
    "<choice name='2' display='Random Depth First'/>"
    "<choice name='6' display='Closest to Target First'/>"
    "</option>"
    "<option name='reduction' type='choice' default='1' display='State Space Reduction'>"
    "<choice name='0' display='None'/>"
    "<choice name='1' display='Conservative'/>"
    "<choice name='2' display='Aggressive'/>"
    "</option>"
    "<option name='representation' type='choice' default='0' display='State Space Representation'>"
    "<choice name='0' display='DBM'/>"
    "<choice name='1' display='Compact Data Structure'/>"
    "<choice name='2' display='Under Approximation'/>"
    "<choice name='3' display='Over Approximation'/>"
    "</option>"
    "<option name='trace' type='choice' default='0' display='Diagnostic Trace'>"
    "<choice name='0' display='None'/>"
    "<choice name='1' display='Some'/>"
    "<choice name='2' display='Shortest'/>"
    "<choice name='3' display='Fastest'/>"
    "</option>"
    "<option name='extrapolation' type='choice' default='0' display='Extrapolation'>"
    "<choice name='0' display='Automatic'/>"
    "<choice name='1' display='None'/>"
    "<choice name='2' display='Difference'/>"
    "<choice name='3' display='Local'/>"
    "<choice name='4' display='Lower/Upper'/>"
    "</option>"
    "<option name='hashsize' type='choice' default='27' display='Hash table size'>"
    "<choice name='25' display='4MB'/>"
    "<choice name='27' display='16MB'/>"
    "<choice name='29' display='64MB'/>"
    "<choice name='31' display='256MB'/>"
    "<choice name='32' display='512MB'/>"
    "</option>"
    "<option name='reuse' type='boolean' default='1' display='Reuse'/>"
    "</server>";
}  // namespace

void Server::getOptionsInfo()
{
    out << "ok\n";
    writeDotStuffed(out, optionsDescription);
}

void Server::setOptions()
{
    std::string line;
    for (;;) {
        if (!readBoundedLine(in, line, maxPayloadLine))
            throw ProtocolError("Protocol violation when receiving options");
        if (line == ".") break;
        try {
            const size_t blank = line.find(' ');
            const size_t valueStart =
                blank == std::string::npos ? line.size() : line.find_first_not_of(' ', blank);
            if (valueStart == std::string::npos || valueStart >= line.size())
                throw ProtocolError("Syntax error");
            applyOption(line.substr(0, blank), line.substr(valueStart));
        } catch (const ProtocolError&) {
            // The remaining option lines belong to this command: were they left on the input,
            // "order 1" and the closing "." would be read as commands.
            while (readBoundedLine(in, line, maxPayloadLine) && line != ".") {}
            throw;
        }
    }
    out << "ok\n.\n";
}

void Server::applyOption(const std::string& name, const std::string& value)
{
    auto store = [this](int32_t& field, int32_t newValue) {
        if (field == newValue) return;
        dropModelChecker();
        field = newValue;
    };
    if (name == "order") {
        const int v = integerValue(value);
        store(options.searchOrder, v == 1 ? 1 : v == 2 ? 2 : v == 6 ? 5 : 0);
    } else if (name == "reduction") {
        const int v = integerValue(value);
        if (v < 0 || v > 2) throw ProtocolError("Invalid reduction");
        store(options.reduction, v);
    } else if (name == "representation") {
        // "representation 9" would otherwise be stored and select no list at all in the search.
        const int v = integerValue(value);
        if (v < 0 || v > 3) throw ProtocolError("Invalid representation");
        store(options.representation, v);
    } else if (name == "reuse") {
        bool reuse;
        if (value[0] == '0' || value[0] == 'F') {
            reuse = false;
        } else if (value[0] == '1' || value[0] == 'T') {
            reuse = true;
        } else {
            throw ProtocolError("Protocol violation: T, F, 0 or 1 expected");
        }
        if (reuse != options.reuse) {
            dropModelChecker();
            options.reuse = reuse;
        }
    } else if (name == "trace") {
        static const int32_t settings[4][2] = {{0, 0}, {1, 0}, {2, 3}, {2, 1}};
        const int v = integerValue(value);
        if (v < 0 || v > 3) throw ProtocolError("Invalid setting for trace option");
        if (options.traceKind != settings[v][0] || options.traceCriterion != settings[v][1]) {
            dropModelChecker();
            options.traceKind = settings[v][0];
            options.traceCriterion = settings[v][1];
        }
    } else if (name == "extrapolation") {
        const int v = integerValue(value);
        if (v >= 0 && v <= 4) store(options.extrapolation, v);
    } else if (name == "zoneFormat") {
        const int v = integerValue(value);
        if (v != zoneFormat) {
            if (v != 0 && v != 1) throw ProtocolError("Invalid zone format");
            zoneFormat = v;
        }
    } else if (name == "hashsize") {
        const int v = integerValue(value);
        if (v >= 5 && v <= 32) {
            dropModelChecker();
            options.hashBits = v;
        }
    }
}
