// The commands "setOptions" and "getOptionsInfo": the option record and its description.
#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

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

/// One choice of a choice option, as the description shows it.
struct OptionChoice
{
    const char* name;
    const char* display;
};

/// Stores value into the option record; answers whether the record changed. A refused value
/// raises ProtocolError and changes nothing.
using OptionSetter = bool (*)(ModelCheckerOptions& options, const std::string& value);

/// One option of the server: its description and how a value is stored.
struct OptionRow
{
    const char* name;
    const char* type;  ///< "choice" or "boolean"
    /// The default the description advertises. For representation and reuse it differs from
    /// the record's starting value (1 and off): clients rely on both, so neither is "fixed".
    const char* advertisedDefault;
    const char* display;
    std::vector<OptionChoice> choices;
    OptionSetter set;
};

bool storeInto(int32_t& field, int32_t value)
{
    if (field == value) return false;
    field = value;
    return true;
}

bool setOrder(ModelCheckerOptions& options, const std::string& value)
{
    const int v = integerValue(value);
    return storeInto(options.searchOrder, v == 1   ? depthFirst
                                          : v == 2 ? randomDepthFirst
                                          : v == 6 ? closestToTargetFirst
                                                   : breadthFirst);
}

bool setReduction(ModelCheckerOptions& options, const std::string& value)
{
    const int v = integerValue(value);
    if (v < 0 || v > 2) throw ProtocolError("Invalid reduction");
    return storeInto(options.reduction, v);
}

bool setRepresentation(ModelCheckerOptions& options, const std::string& value)
{
    // "representation 9" would otherwise be stored and select no list at all in the search.
    const int v = integerValue(value);
    if (v < dbmRepresentation || v > convexHullRepresentation) throw ProtocolError("Invalid representation");
    return storeInto(options.representation, v);
}

bool setTrace(ModelCheckerOptions& options, const std::string& value)
{
    static const int32_t settings[4][2] = {{noTrace, noCriterion},
                                           {someTrace, noCriterion},
                                           {optimalTrace, shortestTrace},
                                           {optimalTrace, fastestTrace}};
    const int v = integerValue(value);
    if (v < 0 || v > 3) throw ProtocolError("Invalid setting for trace option");
    const bool kindChanged = storeInto(options.traceKind, settings[v][0]);
    const bool criterionChanged = storeInto(options.traceCriterion, settings[v][1]);
    return kindChanged || criterionChanged;
}

bool setExtrapolation(ModelCheckerOptions& options, const std::string& value)
{
    const int v = integerValue(value);
    return v >= automaticExtrapolation && v <= lowerUpperExtrapolation && storeInto(options.extrapolation, v);
}

bool setHashSize(ModelCheckerOptions& options, const std::string& value)
{
    const int v = integerValue(value);
    return v >= 5 && v <= 32 && storeInto(options.hashBits, v);
}

bool setReuse(ModelCheckerOptions& options, const std::string& value)
{
    bool reuse;
    if (value[0] == '0' || value[0] == 'F') {
        reuse = false;
    } else if (value[0] == '1' || value[0] == 'T') {
        reuse = true;
    } else {
        throw ProtocolError("Protocol violation: T, F, 0 or 1 expected");
    }
    if (reuse == options.reuse) return false;
    options.reuse = reuse;
    return true;
}

/// The options in the order the description lists them.
const OptionRow optionTable[] = {
    {"order",
     "choice",
     "0",
     "Search Order",
     {{"0", "Breadth First"},
      {"1", "Depth First"},
      {"2", "Random Depth First"},
      {"6", "Closest to Target First"}},
     setOrder},
    {"reduction",
     "choice",
     "1",
     "State Space Reduction",
     {{"0", "None"}, {"1", "Conservative"}, {"2", "Aggressive"}},
     setReduction},
    {"representation",
     "choice",
     "0",
     "State Space Representation",
     {{"0", "DBM"},
      {"1", "Compact Data Structure"},
      {"2", "Under Approximation"},
      {"3", "Over Approximation"}},
     setRepresentation},
    {"trace",
     "choice",
     "0",
     "Diagnostic Trace",
     {{"0", "None"}, {"1", "Some"}, {"2", "Shortest"}, {"3", "Fastest"}},
     setTrace},
    {"extrapolation",
     "choice",
     "0",
     "Extrapolation",
     {{"0", "Automatic"}, {"1", "None"}, {"2", "Difference"}, {"3", "Local"}, {"4", "Lower/Upper"}},
     setExtrapolation},
    {"hashsize",
     "choice",
     "27",
     "Hash table size",
     {{"25", "4MB"}, {"27", "16MB"}, {"29", "64MB"}, {"31", "256MB"}, {"32", "512MB"}},
     setHashSize},
    {"reuse", "boolean", "1", "Reuse", {}, setReuse},
};

/// The XML description of every option of the table.
std::string describeOptions()
{
    std::string text = "<?xml version='1.0' encoding='UTF-8'?><server>";
    for (const OptionRow& option : optionTable) {
        text += std::string("<option name='") + option.name + "' type='" + option.type + "' default='" +
                option.advertisedDefault + "' display='" + option.display + "'";
        if (option.choices.empty()) {
            text += "/>";
            continue;
        }
        text += ">";
        for (const OptionChoice& choice : option.choices)
            text += std::string("<choice name='") + choice.name + "' display='" + choice.display + "'/>";
        text += "</option>";
    }
    return text + "</server>";
}

const OptionRow* findOption(const std::string& name)
{
    for (const OptionRow& option : optionTable) {
        if (name == option.name) return &option;
    }
    return nullptr;
}
}  // namespace

void Server::getOptionsInfo()
{
    static const std::string description = describeOptions();  // made before a word is written
    out << "ok\n";
    writeDotStuffed(out, description);
}

void Server::setOptions()
{
    // The option lines after a refused one, or after memory ran out, belong to this command:
    // were they left on the input, "order 1" and the closing "." would be read as commands.
    std::string line;
    skippingPayloadOnFailure(
        [&] {
            for (;;) {
                if (!readBoundedLine(in, line, maxPayloadLine))
                    throw ProtocolError("Protocol violation when receiving options");
                if (line == ".") return;
                const size_t blank = line.find(' ');
                const size_t valueStart =
                    blank == std::string::npos ? line.size() : line.find_first_not_of(' ', blank);
                if (valueStart == std::string::npos || valueStart >= line.size())
                    throw ProtocolError("Syntax error");
                applyOption(line.substr(0, blank), line.substr(valueStart));
            }
        },
        [&] { skipToTerminatingLine(in); });
    out << "ok\n.\n";
}

void Server::applyOption(const std::string& name, const std::string& value)
{
    if (name == "zoneFormat") {
        // How states are written, not a search option: the checker stays.
        const int v = integerValue(value);
        if (v != zoneFormat) {
            if (v != 0 && v != 1) throw ProtocolError("Invalid zone format");
            zoneFormat = v;
        }
        return;
    }
    const OptionRow* option = findOption(name);
    if (option == nullptr) return;
    ModelCheckerOptions updated = options;
    // The checker is built for the record: only a value that changes it drops the checker.
    if (!option->set(updated, value)) return;
    dropModelChecker();
    options = updated;
}
