// The command loop, framing, options and the replies to bad input, through the real server.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "server_client.h"

namespace {

// The two empty lines before "version" get no reply of their own, so the first line read is
// already the version's "ok", followed by its quoted banner.
TEST(CommandLoop, GreetsAnswersVersionAndSkipsEmptyLines)
{
    ServerClient client;
    client.send("\n\nversion\n");
    EXPECT_EQ(client.line(), "ok");
    const std::string banner = client.quoted();
    EXPECT_EQ(banner.rfind("QUORVA version 1.0.0 (rev. ", 0), 0u) << banner;
    EXPECT_NE(banner.find(" -- server."), std::string::npos) << banner;
    // Even with no model uploaded, concreteModelCheck is answered only with "ok" and "."; the "ok"
    // read after it shows the version sent on the next line still runs.
    client.send("concreteModelCheck\nversion\n");
    EXPECT_EQ(client.line(), "ok");
    EXPECT_EQ(client.line(), ".");
    EXPECT_EQ(client.line(), "ok");
}

// "quit" ends the server before the "version" after it is read, so the first line the client sees
// is end of input; a client that sends nothing and closes its output also gets exit status 0.
TEST(CommandLoop, QuitAndEndOfInputEndWithStatusZeroAndNoReply)
{
    ServerClient quitting;
    quitting.send("quit\nversion\n");
    EXPECT_EQ(quitting.line(), "<eof>");
    EXPECT_EQ(quitting.finish(), 0);

    ServerClient closing;
    EXPECT_EQ(closing.finish(), 0);
}

// One line that matches no command, and how the error reply quotes it back.
struct UnknownCase
{
    const char* name;
    // The line as sent; the test adds the newline after it.
    std::string sent;
    // The command part of the expected message: the text the server writes before ": Unknown
    // command".
    std::string echoed;
};

// Lets gtest name a failing case by its name instead of dumping the strings.
void PrintTo(const UnknownCase& c, std::ostream* out) { *out << c.name; }

class UnknownCommand : public ::testing::TestWithParam<UnknownCase>
{};

// An unknown line costs only itself: the "version" sent after it must still be answered "ok", so
// no part of the bad line may run as a command or swallow the next one.
TEST_P(UnknownCommand, IsAnsweredWithTheLineAndTheNextCommandRuns)
{
    ServerClient client;
    client.send(GetParam().sent + "\nversion\n");
    EXPECT_EQ(client.error(), GetParam().echoed + ": Unknown command");
    EXPECT_EQ(client.line(), "ok") << client.transcript();
}

// Commands match only exactly: a capital letter or a trailing blank makes the line unknown. In the
// last case 150 characters are sent, only the first 99 are echoed, and the other 51 are neither
// echoed nor run, since the next reply is version's "ok" and not a second error.
INSTANTIATE_TEST_SUITE_P(Lines, UnknownCommand,
                         ::testing::Values(UnknownCase{"OtherCase", "Version", "Version"},
                                           UnknownCase{"TrailingBlank", "version ", "version "},
                                           UnknownCase{"CarriageReturnIsEscaped", "version\r", "version\\r"},
                                           UnknownCase{"FullStopsAreWrittenAsTheyAre", "a.b", "a.b"},
                                           UnknownCase{"LoneFullStop", ".", "."},
                                           UnknownCase{"LongLineIsCutAndItsRestDropped",
                                                       std::string(150, 'q'), std::string(99, 'q')}),
                         [](const ::testing::TestParamInfo<UnknownCase>& info) { return info.param.name; });

// The description starts with an XML declaration and the order option and ends with the reuse
// option; zoneFormat is left out even though setOptions accepts it (see EveryOption below).
TEST(Options, DescriptionIsTheQuotedXml)
{
    ServerClient client;
    client.send("getOptionsInfo\n");
    EXPECT_EQ(client.line(), "ok");
    const std::string text = client.quoted();
    EXPECT_EQ(text.rfind("<?xml version='1.0' encoding='UTF-8'?><server><option name='order'", 0), 0u)
        << text;
    EXPECT_NE(text.find("<option name='reuse' type='boolean' default='1' display='Reuse'/></server>"),
              std::string::npos);
    EXPECT_EQ(text.find("zoneFormat"), std::string::npos);
}

// The description is made from the option table: clients read it as it has always been.
TEST(Options, DescriptionListsEveryOptionAndChoice)
{
    ServerClient client;
    client.send("getOptionsInfo\n");
    EXPECT_EQ(client.line(), "ok");
    // The whole text is compared, so reordering options or choices, or changing a label or
    // default, fails here.
    EXPECT_EQ(client.quoted(),
              "<?xml version='1.0' encoding='UTF-8'?><server>"
              "<option name='order' type='choice' default='0' display='Search Order'>"
              "<choice name='0' display='Breadth First'/><choice name='1' display='Depth First'/>"
              "<choice name='2' display='Random Depth First'/><choice name='6' display='Closest to Target First'/>"
              "</option>"
              "<option name='reduction' type='choice' default='1' display='State Space Reduction'>"
              "<choice name='0' display='None'/><choice name='1' display='Conservative'/>"
              "<choice name='2' display='Aggressive'/></option>"
              "<option name='representation' type='choice' default='0' display='State Space Representation'>"
              "<choice name='0' display='DBM'/><choice name='1' display='Compact Data Structure'/>"
              "<choice name='2' display='Under Approximation'/><choice name='3' display='Over Approximation'/>"
              "</option>"
              "<option name='trace' type='choice' default='0' display='Diagnostic Trace'>"
              "<choice name='0' display='None'/><choice name='1' display='Some'/>"
              "<choice name='2' display='Shortest'/><choice name='3' display='Fastest'/></option>"
              "<option name='extrapolation' type='choice' default='0' display='Extrapolation'>"
              "<choice name='0' display='Automatic'/><choice name='1' display='None'/>"
              "<choice name='2' display='Difference'/><choice name='3' display='Local'/>"
              "<choice name='4' display='Lower/Upper'/></option>"
              "<option name='hashsize' type='choice' default='27' display='Hash table size'>"
              "<choice name='25' display='4MB'/><choice name='27' display='16MB'/>"
              "<choice name='29' display='64MB'/><choice name='31' display='256MB'/>"
              "<choice name='32' display='512MB'/></option>"
              "<option name='reuse' type='boolean' default='1' display='Reuse'/></server>");
}

// One setOptions request: its lines, each ending in a newline, and the single expected answer.
struct OptionCase
{
    const char* name;
    const char* lines;  ///< option lines, the terminating "." not included
    const char* error;  ///< expected error message, "" for "ok" "."
};

void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

class SetOptions : public ::testing::TestWithParam<OptionCase>
{};

// A refused line consumes the rest of the option list: the next command is answered normally.
TEST_P(SetOptions, AnswersAndConsumesTheWholeList)
{
    // The option list ends with "."; "version" follows so the test can see whether the whole list
    // was consumed.
    ServerClient client;
    client.send(std::string("setOptions\n") + GetParam().lines + ".\nversion\n");
    // An empty expected error selects the accepted path, where the reply is "ok" and ".".
    if (*GetParam().error == '\0') {
        EXPECT_EQ(client.line(), "ok");
        EXPECT_EQ(client.line(), ".");
    } else {
        EXPECT_EQ(client.error(), GetParam().error);
    }
    // Had a refused line left the rest of the list unread, these lines would come back as unknown
    // commands before version's "ok".
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.quoted().rfind("QUORVA", 0), 0u);
}

// Values outside the advertised choices (hashsize 20 or 40, extrapolation 7) and unknown or
// wrongly cased names are accepted silently. A refusal is reported for the first bad line only,
// for example "reuse" without a value, and the valid lines after it are consumed with it.
// 99999999999 exceeds 2147483647, the largest 32-bit signed value, so it is a bad integer.
INSTANTIATE_TEST_SUITE_P(
    Lines, SetOptions,
    ::testing::Values(OptionCase{"Empty", "", ""},
                      OptionCase{"EveryOption",
                                 "order 6\nreduction 2\nrepresentation 0\nreuse True\ntrace 3\n"
                                 "extrapolation 4\nzoneFormat 0\nhashsize 20\n",
                                 ""},
                      OptionCase{"IgnoredValuesAndNames",
                                 "extrapolation 7\nhashsize 40\nOrder 1\nunknown 5\norder 3\n", ""},
                      OptionCase{"MissingValue", "reuse\norder 1\n", "Syntax error"},
                      OptionCase{"EmptyLine", "\norder 1\n", "Syntax error"},
                      OptionCase{"NotAnInteger", "order x\ntrace 1\n", "Bad integer value"},
                      OptionCase{"IntegerBeyond32Bits", "order 99999999999\n", "Bad integer value"},
                      OptionCase{"BadReduction", "reduction 3\ntrace 1\n", "Invalid reduction"},
                      OptionCase{"BadReuse", "reuse yes\n", "Protocol violation: T, F, 0 or 1 expected"},
                      OptionCase{"BadTrace", "trace 4\n", "Invalid setting for trace option"},
                      OptionCase{"BadZoneFormat", "zoneFormat 2\n", "Invalid zone format"},
                      OptionCase{"RepresentationOutOfRange", "representation 9\norder 1\n",
                                 "Invalid representation"},
                      OptionCase{"NegativeRepresentation", "representation -1\n", "Invalid representation"},
                      OptionCase{"OverlongLine",
                                 "order 1 "
                                 "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                                 "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n",
                                 ""}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

// One malformed request sent after a good model is in place, and the error message it must get.
struct BadInputCase
{
    const char* name;
    std::string sent;     ///< the bad request (complete with its payload)
    std::string message;  ///< the error message expected
};

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

class BadInput : public ::testing::TestWithParam<BadInputCase>
{};

// Each bad request is answered with an error; its payload never runs as commands and the
// server serves the next command on the model uploaded before.
TEST_P(BadInput, IsAnsweredAndTheServerGoesOn)
{
    // counter.xml is uploaded first so that, after the bad request, the test can show that the
    // earlier model is still loaded.
    ServerClient client;
    uploadModel(client, readModel("counter.xml"));
    skipReplies(client);
    client.send(GetParam().sent);
    // Only one error may come back: a payload line run as a command would add a reply and shift
    // every later read.
    EXPECT_EQ(client.error(), GetParam().message) << client.transcript();
    // Finding W.Done reachable again shows the bad request left counter.xml loaded.
    client.sendPayload("modelCheck", "E<> W.Done");
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.line(), "T");
}

const std::string missingModel = "E<> W.Done\nversion\n";

// A getTransitions payload is sent as sections, each ended by ".". The overflow cases use
// -2147483648, the smallest 32-bit value, and 2147483647, the largest. The twenty-digit clock
// index is beyond the range of a 64-bit integer, so parsing rejects it before any state is built.
INSTANTIATE_TEST_SUITE_P(
    Requests, BadInput,
    ::testing::Values(
        BadInputCase{"QuerySyntaxError", "modelCheck\nE<> W.(\n.\n", "syntax error, unexpected '('"},
        BadInputCase{"TwoQueries", "modelCheck\nE<> W.Done\nA[] true\n.\n",
                     "Can only handle one property at a time"},
        BadInputCase{"NoQuery", "modelCheck\n\n.\n", "Can only handle one property at a time"},
        BadInputCase{"UnknownTag", "newXMLSystem2\n<nta><foo/></nta>\n.\n", "Unknown tag in XML file"},
        BadInputCase{"LongUnknownCommand", std::string(500, 'x') + "\n",
                     std::string(99, 'x') + ": Unknown command"},
        BadInputCase{"GetTransitionsWithBadLocation", "getTransitions\n7 0 \n.\n0\n0 0\n.\n.\n0 \n.\n",
                     "State inconsistent with current system"},
        BadInputCase{"GetTransitionsWithClockBeyondZone", "getTransitions\n0 0 \n.\n5\n0 0\n.\n.\n0 \n.\n",
                     "State inconsistent with current system"},
        // rounds is int[0,3]: a value of 9 would otherwise leave a stale value in the state.
        BadInputCase{"GetTransitionsWithValueOutOfRange", "getTransitions\n0 0 \n.\n.\n9 \n.\n",
                     "State inconsistent with current system"},
        BadInputCase{"GetTransitionsWithBadConstraintLine", "getTransitions\n0 0 \n.\nx\n.\n.\n0 \n.\n",
                     "Bad integer value"},
        // A count above the number of processes would read the next commands as edge numbers.
        BadInputCase{"ConcreteTransitionCountBeyondProcesses",
                     "concreteGetSuccessor\n0 2 0 0 3 0 0 1.5\n9 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0\n.\n",
                     "Invalid process number"},
        BadInputCase{"ConcreteValueOutOfRange", "concreteGetSuccessor\n0 2 0 0 3 9 0 1.5\n2 0 0 1 0\n.\n",
                     "State inconsistent with current system"},
        BadInputCase{"ConcreteEdgeBeyondItsProcess", "concreteGetSuccessor\n0 2 0 0 3 0 0 1.5\n1 1 4\n.\n",
                     "Invalid location number."},
        BadInputCase{"ConcreteGuardFails", "concreteGetSuccessor\n0 2 0 0 3 0 0 0.5\n2 0 0 1 0\n.\n",
                     "State does not satisfy guards of transition"},
        BadInputCase{"GetTransitionsWithHugeClockIndex",
                     "getTransitions\n0 0 \n.\n99999999999999999999\n0 0\n.\n.\n0 \n.\n",
                     "Bad integer value"},
        BadInputCase{"GetTransitionsWithOverlongConstraintLine",
                     "getTransitions\n0 0 \n.\n" + std::string(120, ' ') + "1\n0 6\n.\n.\n0 \n.\n",
                     "Bad integer value"},
        BadInputCase{"GetTransitionsWithMissingLocation", "getTransitions\n0 \n.\n.\n0 \n.\n",
                     "Bad integer value"},
        // x < 0 leaves no valuation: the empty state once reached the state writer and ended
        // the server.
        BadInputCase{"GetTransitionsWithContradictingZone", "getTransitions\n0 0 \n.\n1\n0 1\n.\n.\n0 \n.\n",
                     "State inconsistent with current system"},
        // Bounds whose sums and negations overflow 32 bits never reach the zone library.
        BadInputCase{"GetTransitionsWithBoundBelowTheFiniteRange",
                     "getTransitions\n0 0 \n.\n0\n1 -2147483648\n.\n.\n0 \n.\n",
                     "State inconsistent with current system"},
        BadInputCase{"GetTransitionsWithDiagonalBoundBelowTheFiniteRange",
                     "getTransitions\n0 0 \n.\n0\n0 -2147483648\n.\n.\n0 \n.\n",
                     "State inconsistent with current system"},
        BadInputCase{"GetTransitionsWithInfiniteBound",
                     "getTransitions\n0 0 \n.\n1\n0 2147483647\n.\n.\n0 \n.\n",
                     "State inconsistent with current system"}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

// After a rejected model the server has none: commands that need one say so, and the query's
// payload is read before the refusal, so "version" in it never runs.
struct NoModelCase
{
    // A model file to upload first, or empty for no upload at all.
    const char* name;
    std::string model;
    std::string uploadError;  ///< "" when the rejection is the diagnostics reply
};

void PrintTo(const NoModelCase& c, std::ostream* out) { *out << c.name; }

class WithoutModel : public ::testing::TestWithParam<NoModelCase>
{};

// Either no model was ever sent, or one was refused, and the server must then behave as if it had
// none.
TEST_P(WithoutModel, QueriesAnswerNoSystemReceived)
{
    ServerClient client;
    if (!GetParam().model.empty()) {
        uploadModel(client, readModel(GetParam().model));
        if (GetParam().uploadError.empty()) {
            EXPECT_EQ(client.line(), "ok");
            while (client.line() != "0") {}
        } else {
            // A refused upload answers with a single error, so no diagnostics lines have to be
            // skipped.
            EXPECT_EQ(client.error(), GetParam().uploadError);
        }
    }
    // The "version" inside the modelCheck payload, before its ".", must not run; getInitialState
    // comes next and needs a model too, and the last "version" is a real command.
    client.send("modelCheck\nE<> W.Done\nversion\n.\ngetInitialState\nversion\n");
    // There are exactly two refusals, one for modelCheck and one for getInitialState, and then
    // version's "ok"; an "ok" from the payload's "version" would show up here in place of the
    // second error.
    EXPECT_EQ(client.error(), "No system received") << client.transcript();
    EXPECT_EQ(client.error(), "No system received") << client.transcript();
    EXPECT_EQ(client.line(), "ok");
}

// The initial-invariant model is refused at upload with its own message and then counts as no
// model.
INSTANTIATE_TEST_SUITE_P(Models, WithoutModel,
                         ::testing::Values(NoModelCase{"NeverUploaded", "", ""},
                                           NoModelCase{"InitialInvariantFails", "initial_invariant.xml",
                                                       "The initial state is undefined"}),
                         [](const ::testing::TestParamInfo<NoModelCase>& info) { return info.param.name; });

/// counter.xml with text put in front of its root element.
std::string counterWithPrologue(const std::string& prologue)
{
    // Inserts before the first "<nta>"; if the file has none, find gives npos and
    // std::string::insert throws std::out_of_range.
    std::string xml = readModel("counter.xml");
    xml.insert(xml.find("<nta>"), prologue);
    return xml;
}

// Entities are never loaded: a document that declares them is refused before it is read, even
// when its entities are small and would expand silently in attribute values; the model in force
// stays.
TEST(Upload, DocumentDeclaringEntitiesIsRefused)
{
    // counter.xml is loaded first so the refusal can be shown to leave it in force.
    ServerClient client;
    uploadModel(client, readModel("counter.xml"));
    skipReplies(client);
    std::string xml = counterWithPrologue("<!DOCTYPE nta [<!ENTITY idle \"w0\">]>\n");
    // 16 is the length of <init ref="w0"/>; the replacement refers to the entity, which would
    // expand to w0 and give back the same model if entities were loaded.
    xml.replace(xml.find("<init ref=\"w0\"/>"), 16, "<init ref=\"&idle;\"/>");
    uploadModel(client, xml);
    // The refusal comes before any of the document is used, although the model would be valid once
    // expanded.
    EXPECT_EQ(client.error(), "XML documents that declare entities are not supported") << client.transcript();
    client.sendPayload("modelCheck", "E<> W.Done");
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.line(), "T");
}

// Modelling tools name an external definition of the format: it is accepted and never fetched.
TEST(Upload, DocumentTypeNamingAnExternalDefinitionIsAccepted)
{
    // The reply opens like any accepted upload, with "ok", "." and "1", so the named external
    // definition stopped nothing.
    ServerClient client;
    uploadModel(client, counterWithPrologue("<!DOCTYPE nta SYSTEM \"http://quorva.example/flat.dtd\">\n"));
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.line(), ".");
    EXPECT_EQ(client.line(), "1");
}

// A command whose model checker cannot be had reads its whole payload before it answers the one
// error: a "quit" inside the payload never runs, and the next command is answered.
enum class Checker
{
    // No upload is made before the request.
    NoModel,
    Refused,  ///< a fastest trace on a model that compares clocks
};

// A handler whose payload holds "quit" lines, and whether it fails for lack of a model or because
// the checker refuses.
struct RefusedPayloadCase
{
    const char* name;
    Checker checker;
    std::string request;
};

void PrintTo(const RefusedPayloadCase& c, std::ostream* out) { *out << c.name; }

class RefusedCommand : public ::testing::TestWithParam<RefusedPayloadCase>
{};

const char* const fastestTraceRefusal =
    "Cannot find slowest or fastest trace for models with difference constraints.";

// Each request is followed by "version"; an "ok" with the banner after the single error shows no
// "quit" in the payload ran, since a quit would have ended the server.
TEST_P(RefusedCommand, ReadsItsWholePayloadFirst)
{
    ServerClient client;
    std::string expected = "No system received";
    // The model is uploaded under the default trace option, so it is accepted; turning on the
    // fastest trace afterwards makes the checker refuse the query instead.
    if (GetParam().checker == Checker::Refused) {
        uploadModel(client, readModel("clock_difference.xml"));
        EXPECT_EQ(uploadResult(client), "accepted");
        client.send("setOptions\ntrace 3\n.\n");
        EXPECT_EQ(client.line(), "ok");
        EXPECT_EQ(client.line(), ".");
        expected = fastestTraceRefusal;
    }
    client.send(GetParam().request + "version\n");
    EXPECT_EQ(client.error(), expected) << client.transcript();
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.quoted().rfind("QUORVA", 0), 0u);
}

// "quit" is placed inside each payload section, where the handler must read it as data and not as
// a command.
const std::string quittingState = "getTransitions\n0 \nquit\n.\n1\n0 1\nquit\n.\n.\nquit\n.\n";
const std::string quittingStep = "concreteGetSuccessor\n0 1 0 3 0 0 0\nquit\n1 0 0\n.\n";
const std::string quittingQuery = "modelCheck\nE<> P.B\nquit\n.\n";

INSTANTIATE_TEST_SUITE_P(
    Handlers, RefusedCommand,
    ::testing::Values(RefusedPayloadCase{"GetTransitionsWithoutModel", Checker::NoModel, quittingState},
                      RefusedPayloadCase{"GetTransitionsWithRefusedChecker", Checker::Refused, quittingState},
                      RefusedPayloadCase{"ConcreteSuccessorWithoutModel", Checker::NoModel, quittingStep},
                      RefusedPayloadCase{"ConcreteSuccessorWithRefusedChecker", Checker::Refused,
                                         quittingStep},
                      RefusedPayloadCase{"ModelCheckWithoutModel", Checker::NoModel, quittingQuery},
                      RefusedPayloadCase{"ModelCheckWithRefusedChecker", Checker::Refused, quittingQuery}),
    [](const ::testing::TestParamInfo<RefusedPayloadCase>& info) { return info.param.name; });

// The payload never receives its closing ".", and the input ends in the middle of it.
TEST(Payload, EndOfInputInsideAPayloadEndsCleanly)
{
    ServerClient client;
    client.send("newXMLSystem2\n<nta>\n");
    // The server still exits with status 0, and the transcript holds the protocol-violation
    // message instead of the server failing on the cut payload.
    EXPECT_EQ(client.finish(), 0);
    EXPECT_NE(client.transcript().find("Protocol violation when receiving system"), std::string::npos)
        << client.transcript();
}

}  // namespace

namespace {

// A fastest trace cannot be found on a model that compares clocks. Under that option its upload
// is refused with the checker's message and loads nothing (it stayed loaded, so the error did
// not say what happened); uploaded under another option, the model stays current when the
// option is set and only the query is refused.
TEST(Options, CombinationRefusedByTheModelLoadsNothingAndKeepsALoadedModel)
{
    // The order of steps matters: a refused upload under trace 3, then an accepted upload under
    // trace 0, then the option switched while that model is loaded.
    ServerClient client;
    // Each option change is itself accepted with "ok" and "."; only uploads and queries are
    // refused.
    const auto setTrace = [&client](const std::string& kind) {
        client.send("setOptions\ntrace " + kind + "\n.\n");
        EXPECT_EQ(client.line(), "ok");
        EXPECT_EQ(client.line(), ".");
    };
    const std::string refusal =
        "Cannot find slowest or fastest trace for models with difference constraints.";
    // With the fastest trace set, uploading the clock-comparing model is refused at once with the
    // checker's message.
    setTrace("3");
    uploadModel(client, readModel("clock_difference.xml"));
    EXPECT_EQ(client.error(), refusal);
    // Even after the option goes back to 0, modelCheck finds no system, so the refused upload left
    // nothing loaded.
    setTrace("0");
    client.sendPayload("modelCheck", "E<> P.B");
    EXPECT_EQ(client.error(), "No system received") << client.transcript();

    // The same model under trace 0 is accepted.
    uploadModel(client, readModel("clock_difference.xml"));
    EXPECT_EQ(uploadResult(client), "accepted");
    // Setting trace 3 now is allowed, and only the query is refused; the model stays current.
    setTrace("3");
    client.sendPayload("modelCheck", "E<> P.B");
    EXPECT_EQ(client.error(), refusal);
    setTrace("0");
    // Back on trace 0, the same query is answered "T" on the model kept from the accepted upload.
    client.sendPayload("modelCheck", "E<> P.B");
    EXPECT_EQ(client.line(), "ok") << client.transcript();
    EXPECT_EQ(client.line(), "T");
}

}  // namespace
