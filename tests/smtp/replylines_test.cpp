#include "smtptestutil.h"

#include "smtp/cmdlineprotocol.h"
#include "smtp/cmdlineprotocolsocketeventhandler.h"

#include <gmock/gmock.h>

namespace
{
class CLineRecorder : public wxCmdlineProtocol
{
public:
    void OnConnect(wxSocketNotify) override {}
    void OnLost() override { ++lost; }
    void EvaluateLine(const wxString& line) override { lines.push_back(line.ToStdString()); }
    std::vector<std::string> lines;
    int lost = 0;
};

TEST(SocketEvents, OnlyTheCurrentConnectionsEventsArrive)
{
    CLineRecorder owner;
    wxCmdlineProtocolSocketEventHandler handler(owner);
    handler.m_serial = 2;
    for (int serial : {1, 3, 2})
        handler.OnSocket(serial, wxSOCKET_LOST);
    EXPECT_EQ(owner.lost, 1);
}

struct LinesCase
{
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> evaluated;
};

void PrintTo(const LinesCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplyLines : public testing::TestWithParam<LinesCase>
{
};

TEST_P(ReplyLines, OnlyFinalReplyLinesAreEvaluated)
{
    CLineRecorder p;
    for (const std::string& chunk : GetParam().chunks)
        p.Feed(chunk.data(), chunk.size());
    EXPECT_EQ(p.lines, GetParam().evaluated);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyLines,
    testing::Values(LinesCase{"Whole", {"220 hi\r\n"}, {"220 hi"}},
                    LinesCase{"SplitAcrossReads", {"22", "0 hi\r", "\n"}, {"220 hi"}},
                    LinesCase{"MultiLineByLine", {"250-a\r\n", "250-b\r\n", "250 c\r\n"}, {"250 c"}},
                    LinesCase{"TwoRepliesOneRead", {"250-a\r\n250 c\r\n354 go\r\n"}, {"250 c", "354 go"}},
                    LinesCase{"BareCode", {"250\r\n"}, {"250"}},
                    LinesCase{"LfOnly", {"554 no\n"}, {"554 no"}},
                    LinesCase{"NotReplies", {"199 x\r\n555 x\r\n600 x\r\nabc\r\n\r\n25\r\n2x0 y\r\n"}, {}},
                    LinesCase{"Binary", {std::string("2\0" "0 x\r\n\xff\xfe\r\n", 10)}, {}},
                    LinesCase{"NoLineEndYet", {"220 partial"}, {}},
                    LinesCase{"LongLineCut", {"220 " + std::string(600, 'a') + "\r\n"}, {"220 " + std::string(508, 'a')}}),
    [](const testing::TestParamInfo<LinesCase>& p) { return std::string(p.param.name); });
} // namespace
