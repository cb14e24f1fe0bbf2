// Channel priority declarations over many channels, through the real server: the upload and the
// searches answer as they do for a few channels, or the upload is refused at the declaration
// that names too many priority classes, and the server goes on.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "server_client.h"

namespace {

constexpr size_t megabytes = size_t{1} << 20;

struct PriorityModel
{
    const char* name;
    std::string channels;  ///< the channel and channel priority declarations
    const char* first;     ///< the channel of edge 0 of both processes, which counts n up
    const char* second;    ///< the channel of edge 1 of both processes
    std::string outcome;   ///< as uploadResult writes it
    const char* counts;    ///< the verdict of E<> n == 1 on an accepted model
};

void PrintTo(const PriorityModel& row, std::ostream* out) { *out << row.name; }

std::string priorityModel(const PriorityModel& row)
{
    std::string channels = row.channels;
    for (size_t at = channels.find('<'); at != std::string::npos; at = channels.find('<', at))
        channels.replace(at, 1, "&lt;");
    std::string xml = readModel("channel_array.xml");
    xml.replace(xml.find("CHANNELS"), 8, channels);
    for (size_t at = xml.find("FIRST"); at != std::string::npos; at = xml.find("FIRST"))
        xml.replace(at, 5, row.first);
    for (size_t at = xml.find("SECOND"); at != std::string::npos; at = xml.find("SECOND"))
        xml.replace(at, 6, row.second);
    return xml;
}

/// "chan c[n]; chan priority c[0] < c[1] < ... < c[n - 1];" on two lines.
std::string chainOfChannels(int n)
{
    std::string text = "chan c[" + std::to_string(n) + "];\nchan priority c[0]";
    for (int i = 1; i < n; ++i) text += " < c[" + std::to_string(i) + "]";
    return text + ";";
}

class ChannelPriorities : public ::testing::TestWithParam<PriorityModel>
{};

// chan c[100000]; chan d; chan priority c < d; took over 60 s and 1.2 GB (20,000 channels:
// 3.2 s), as the relation was a bit matrix over every pair of channels closed in cubic time.
TEST_P(ChannelPriorities, UploadAndSearchAnswerOrTheDeclarationIsRefused)
{
    size_t limit = 512 * megabytes;
#ifdef QUORVA_SANITIZE
    limit = 0;  // the sanitizers reserve terabytes of address space up front
#endif
    ServerClient client({}, limit);
    uploadModel(client, priorityModel(GetParam()));
    ASSERT_EQ(uploadResult(client), GetParam().outcome) << client.transcript().substr(0, 2000);
    if (GetParam().outcome == "accepted") {
        EXPECT_EQ(verdictOf(client, "A[] true"), "T");
        EXPECT_EQ(verdictOf(client, "E<> n == 1"), GetParam().counts);
    }
    EXPECT_EQ(servesThenQuits(client), "serving") << client.transcript().substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Server, ChannelPriorities,
    ::testing::Values(
        // d outranks every element of c, so edge 0 on c[0] never fires.
        PriorityModel{"ArrayBelowOneChannel", "chan c[100000]; chan d; chan priority c < d;", "c[0]", "d",
                      "accepted", "F"},
        PriorityModel{"OneChannelBelowArray", "chan c[100000]; chan d; chan priority d < c;", "c[0]", "d",
                      "accepted", "T"},
        // c[0] is named by no declaration and takes the level of default.
        PriorityModel{"UnnamedChannelsAtTheDefaultLevel",
                      "chan c[100000]; chan d; chan priority default < d;", "c[0]", "d", "accepted", "F"},
        // Default and the 4095 channels, each a class of its own.
        PriorityModel{"ChainAtTheLimit", chainOfChannels(4095), "c[0]", "c[1]", "accepted", "F"},
        PriorityModel{
            "ChainPastTheLimit", chainOfChannels(4096), "c[0]", "c[1]",
            "Too many channel priority classes: the channel priority declarations may tell apart at "
            "most 4096 classes of channels, default and the channels they do not name counting as "
            "one class each @ /nta/declaration 4:15",
            ""}),
    [](const ::testing::TestParamInfo<PriorityModel>& info) { return std::string(info.param.name); });

}  // namespace
