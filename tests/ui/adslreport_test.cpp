// What the ADSL page makes of the "adsl" statistics document, without a display: the
// quality words, the error counters with their increase, the HTML page of the view,
// the status-report line and the graphs' samples.

#include "pages/adslcounters.h"
#include "pages/adslgraphfeed.h"
#include "pages/adslquality.h"
#include "pages/adslreport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// Pastes stat into the tag as it is, so attribute values must already be escaped for XML. The
// second text lands after the stat element as its sibling, which is where the tone lists go.
std::string Doc(const std::string& stat, const std::string& more = std::string())
{
    return "<adsl><stat " + stat + "/>" + more + "</adsl>";
}

// The counter readings of a table for a "stat" of name=value pairs.
std::vector<std::string> Read(CADSLCounters& counters, CADSLCounters::Table table,
                              const std::map<std::string, std::string>& stat)
{
    // One text per listed reading, in the form "title value +increase". A counter that is not
    // listed leaves no entry, which is how the tests see that a reading of 0 is skipped.
    std::vector<std::string> out;
    // The lookup answers an absent attribute with an empty text. Reading also updates the previous
    // values held in counters, so each call stands for one poll and the order of calls matters.
    for (const CADSLCounters::Reading& r : counters.Read(table, [&](const char* name) {
             const auto it = stat.find(name);
             return it == stat.end() ? std::string() : it->second;
         }))
        out.push_back(r.title.ToStdString() + " " + std::to_string(r.value) + " +" + std::to_string(r.increase));
    return out;
}

// Moves on by one character after a hit, so a piece that overlaps itself would be counted at each
// start. The tag openings searched for below cannot overlap.
size_t Count(const wxString& text, const wxString& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != wxString::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}
} // namespace

// The figures sit on both sides of each change of word. For attenuation lower is better, with
// steps after 20, 30, 40, 50 and 60, and 51 or more is a problem. For the margin higher is better,
// with steps after 5, 10, 20 and 28, and 5 or less is a problem.
TEST(ADSLQuality, WordsAndProblemsByFigure)
{
    const wxString bad = wxS("Bad. Will experience connectivity issues");
    const wxString poor = wxS("Poor. May experience connectivity issues");
    const wxString nosync = wxS("Bad. Will experience no synch or intermittent synch problems");
    struct Case
    {
        // Picks the scale, on which the same figure reads differently: 10 is "Outstanding" as an
        // attenuation but "Fair" as a margin.
        bool attenuation;
        // Unsigned, so a negative reading turns into a huge figure. The value 4294967295 in the
        // table also fits where unsigned long has just 32 bits.
        unsigned long db;
        wxString word;
        bool problem;
    };
    const Case cases[] = {
        {true, 0, bad, false}, // no reading: the bad word, but no problem
        {true, 1, wxS("Outstanding"), false},
        {true, 20, wxS("Outstanding"), false},
        {true, 21, wxS("Excellent"), false},
        {true, 30, wxS("Excellent"), false},
        {true, 31, wxS("Very good"), false},
        {true, 40, wxS("Very good"), false},
        {true, 41, wxS("Good"), false},
        {true, 50, wxS("Good"), false},
        {true, 51, poor, true},
        {true, 55, poor, true},
        {true, 60, poor, true},
        {true, 61, bad, true},
        {true, 4294967295ul, bad, true}, // "-1" read as unsigned
        {false, 0, nosync, true},
        {false, 5, nosync, true},
        {false, 6, wxS("Fair"), false},
        {false, 10, wxS("Fair"), false},
        {false, 11, wxS("Good"), false},
        {false, 20, wxS("Good"), false},
        {false, 21, wxS("Excellent"), false},
        {false, 28, wxS("Excellent"), false},
        {false, 29, wxS("Outstanding"), false},
    };
    for (const Case& c : cases)
    {
        const CADSLQuality q = c.attenuation ? CADSLQuality::Attenuation(c.db) : CADSLQuality::Margin(c.db);
        EXPECT_EQ(q.m_word, c.word) << c.attenuation << " " << c.db;
        EXPECT_EQ(q.m_problem, c.problem) << c.attenuation << " " << c.db;
    }
}

// The steps build on each other through the one counters object. The increase is taken from the
// last non-zero reading, so 18 after 15 and 0 gives 18 - 15 = 3. A value below the previous one
// gives 0 and becomes the new base: 4, then 6 - 4 = 2.
TEST(ADSLCounters, ADropStartsAgainAndZeroKeepsThePreviousValue)
{
    CADSLCounters counters;
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"10", "CRC 10 +0"}, // no previous reading
        {"15", "CRC 15 +5"},
        {"0", ""},           // not listed, 15 kept
        {"18", "CRC 18 +3"},
        {"4", "CRC 4 +0"},   // the modem restarted
        {"6", "CRC 6 +2"},
        {"junk", ""},        // no digits: 0
    };
    for (const auto& s : steps)
    {
        const std::vector<std::string> got = Read(counters, CADSLCounters::GENERAL, {{"crc_err", s.first}});
        // An empty expectation stands for no reading at all, so it is compared with an empty
        // vector and not with a vector holding one empty text.
        EXPECT_EQ(got, s.second.empty() ? std::vector<std::string>() : std::vector<std::string>{s.second}) << s.first;
    }
    // Row 1 is the CRC counter. The "junk" step was read as 0 and therefore left the 6 before it
    // in place.
    EXPECT_EQ(counters.GetRows(CADSLCounters::GENERAL)[1].previous, 6);
}

// The OCD row of both tables takes its value from d_ocd_err, while HEC follows the direction: 3
// from u_hec_err, 41 from d_hec_err. The other counters are absent, read as 0 and so not listed.
TEST(ADSLCounters, BothDirectionsReadTheOneOCDCounter)
{
    CADSLCounters counters;
    const std::map<std::string, std::string> stat = {{"d_ocd_err", "7"}, {"u_hec_err", "3"}, {"d_hec_err", "41"}};
    EXPECT_EQ(Read(counters, CADSLCounters::UPSTREAM, stat), (std::vector<std::string>{"OCD 7 +0", "HEC 3 +0"}));
    EXPECT_EQ(Read(counters, CADSLCounters::DOWNSTREAM, stat), (std::vector<std::string>{"OCD 7 +0", "HEC 41 +0"}));
}

TEST(ADSLReport, ParameterTableWithQualityWordsAndEscapedRouterTexts)
{
    CADSLCounters counters;
    std::vector<wxString> problems;
    const wxString page = CADSLReport::BuildPage(
        Doc("isup='true' status='&lt;script&gt;x&amp;y' mode='G.DMT' dsc_cnt='3' dattn='55' uattn='0' dsnr='6' "
            "usnr='5' dconrate='7616' trellis=''"),
        counters, &problems);
    EXPECT_TRUE(page.StartsWith(wxS("<html><body><center><font size='4'><b>ADSL line statistics</b></font></center>")))
        << page;
    // The XML parser turns the attribute into "<script>x&y", so the report has to escape it once
    // more for HTML. Without that step the router's text would act as markup in the view.
    EXPECT_NE(page.find(wxS("<td><b>&lt;script&gt;x&amp;y</b></td>")), wxString::npos) << page;
    EXPECT_EQ(page.find(wxS("<script")), wxString::npos);
    // Listed in page order, with the grey background alternating over the rows that are shown.
    // Decibel figures are padded to three places, hence the two spaces before 6.
    const wxString rows[] = {
        wxS("<tr><td><b>Status</b></td>"),
        wxS("<tr bgcolor='#CCCCCC'><td><b>Mode</b></td><td><b>G.DMT</b></td><td><b>-</b></td></tr>"),
        wxS("<tr><td><b>Disconnect count</b></td><td><b>3</b></td><td><b>-</b></td></tr>"),
        wxS("<tr bgcolor='#CCCCCC'><td><b>Downstream Line Attenuation</b></td><td><b> 55 db</b></td>"
            "<td><b>Poor. May experience connectivity issues</b></td></tr>"),
        // precision 0: a value of 0 shows no digits
        wxS("<tr><td><b>Upstream Line Attenuation</b></td><td><b>    db</b></td>"
            "<td><b>Bad. Will experience connectivity issues</b></td></tr>"),
        wxS("<tr bgcolor='#CCCCCC'><td><b>Downstream SNR Margin</b></td><td><b>  6 db</b></td><td><b>Fair</b></td>"),
        wxS("<tr><td><b>Upstream SNR Margin</b></td><td><b>  5 db</b></td>"
            "<td><b>Bad. Will experience no synch or intermittent synch problems</b></td></tr>"),
        wxS("<tr bgcolor='#CCCCCC'><td><b>Download Connection Rate</b></td><td><b>7616 kbs</b></td>"),
    };
    // Each search starts at the row found before, so the loop fails on a wrong order as well as on
    // a missing row.
    size_t at = 0;
    for (const wxString& row : rows)
    {
        const size_t found = page.find(row, at);
        ASSERT_NE(found, wxString::npos) << row << "\n" << page;
        at = found;
    }
    EXPECT_EQ(page.find(wxS("Trellis")), wxString::npos) << "an empty attribute gives no row";
    // Only rows flagged as a problem are reported, here 55 dB attenuation and a margin of 5. The
    // upstream attenuation of 0 shows a "Bad" word in the table yet stays out of this list.
    EXPECT_EQ(problems, (std::vector<wxString>{
                            wxS("ADSL line problem detected: Downstream Line Attenuation Poor. May experience "
                                "connectivity issues"),
                            wxS("ADSL line problem detected: Upstream SNR Margin Bad. Will experience no synch or "
                                "intermittent synch problems")}));
}

// Both pages share one counters object, and the first merely sets the previous values. The second
// then shows 16 - 14 = 2, 5 - 2 = 3 and 50 - 41 = 9, while the downstream CRC fell from 20 to 3
// and so shows +0.
TEST(ADSLReport, ErrorTablesShowTheIncrease)
{
    CADSLCounters counters;
    const std::string first = Doc("isup='true' crc_err='14' los_err='0' u_crc_err='2' d_crc_err='20' d_hec_err='41'");
    CADSLReport::BuildPage(first, counters, nullptr);
    const wxString page =
        CADSLReport::BuildPage(Doc("isup='true' crc_err='16' u_crc_err='5' d_crc_err='3' d_hec_err='50'"), counters,
                               nullptr);
    EXPECT_NE(page.find(wxS("<tr bgcolor='#84CAF9'><th colspan=20 align='left'><b>Errors</b></th></tr></table>")),
              wxString::npos)
        << page;
    // The table closing right after the CRC cell proves that no other general counter was listed.
    EXPECT_NE(page.find(wxS("<tr><td>CRC: <font color='red'>16 (+2)</font></td></table>")), wxString::npos) << page;
    EXPECT_NE(page.find(wxS("<b>Upstream Errors</b></th></tr><tr><td>CRC: <font color='red'>5 (+3)</font></td>"
                            "</tr></table>")),
              wxString::npos)
        << page;
    EXPECT_NE(page.find(wxS("<b>Downstream Errors</b></th></tr><tr><td>CRC: <font color='red'>3 (+0)</font></td>"
                            "<td>HEC: <font color='red'>50 (+9)</font></td></tr></table>")),
              wxString::npos)
        << page;
    EXPECT_EQ(Count(page, wxS("<table")), 5u);
}

// An empty text means that there are no statistics, and then no table is made. A document that
// cannot be parsed gets the same heading as a line that is down, together with the table's header.
TEST(ADSLReport, HeadingsWithoutStatisticsAndForABrokenOrIdleDocument)
{
    CADSLCounters counters;
    const wxString none = CADSLReport::BuildPage(std::string(), counters, nullptr);
    EXPECT_NE(none.find(wxS("<b>ADSL line statistics not available</b>")), wxString::npos);
    EXPECT_EQ(none.find(wxS("<table")), wxString::npos);
    for (const std::string& xml : {std::string("<adsl><stat isup='true'"), Doc("isup='false' dattn='55'")})
    {
        std::vector<wxString> problems;
        const wxString page = CADSLReport::BuildPage(xml, counters, &problems);
        EXPECT_NE(page.find(wxS("<b>ADSL line disconnected</b>")), wxString::npos) << xml;
        EXPECT_NE(page.find(wxS("<th align='left'><b>Quality</b></th></tr>")), wxString::npos) << xml;
        // Two rows belong to the table's frame. The dattn of the second document adds a third, so
        // parameters are listed even while the line is down; the search for "55" tells the two
        // documents apart.
        EXPECT_EQ(Count(page, wxS("<tr")), xml.find("55") == std::string::npos ? 2u : 3u) << page;
    }
}

TEST(ADSLReport, StatusLineByLineState)
{
    CADSLCounters counters;
    // Without a document the line is empty, not "disconnected".
    EXPECT_EQ(CADSLReport::StatusLine(std::string(), counters), wxString());
    EXPECT_EQ(CADSLReport::StatusLine(Doc("isup='false' status='Idle'"), counters), wxS("ADSL line disconnected. "));
    EXPECT_EQ(CADSLReport::StatusLine("<adsl><stat", counters), wxS("ADSL line disconnected. "));
    // Leaves 20 as the previous value of both CRC counters for the checks at the end.
    CADSLReport::BuildPage(Doc("isup='true' d_crc_err='20' u_crc_err='20'"), counters, nullptr);
    const wxString line = CADSLReport::StatusLine(
        Doc("isup='true' status='No Defect' mode='G.DMT' trellis='ON' dsc_cnt='2' dattn='31' usnr='14' upower='12' "
            "dmaxrate='9388' uconrate='800' crc_err='14' u_crc_err='5' d_crc_err='3'"),
        counters);
    // The maximum rate and the trellis setting are in the document but not in this line. The three
    // CRC entries are the general, upstream and downstream counters in that order, without an
    // increase.
    EXPECT_EQ(line, wxS("Status: No Defect, Mode: G.DMT, Disconnect count: 2, Downstream Line Attenuation:  31 db, "
                        "Upstream SNR Margin:  14 db, Upstream Output Power:  12 dBm, Upload Connection Rate: 800 kbs, "
                        "CRC: 14, CRC: 5, CRC: 3"));
    // only the downstream counter that dropped forgets its previous value
    EXPECT_EQ(counters.GetRows(CADSLCounters::DOWNSTREAM)[1].previous, 0);
    // The upstream count fell as well, from 20 to 5, but its previous value stays. Neither
    // direction takes over the reading that was just printed (5 and 3).
    EXPECT_EQ(counters.GetRows(CADSLCounters::UPSTREAM)[1].previous, 20);
}

TEST(ADSLGraphFeed, TonesOutsideTheGraphAreSkipped)
{
    CADSLGraphFeed feed;
    // Tones are numbered 0 to 511, so 511 is the last one kept. The ids 512, 600 and -1 and the
    // tone without an id must be dropped without failing the whole document.
    ASSERT_TRUE(feed.Read(Doc("isup='true' dsnr='12' d_ocd_err='7' crc_err='x'",
                              "<u_bits><tone id='1' val='3'/><tone id='600' val='9'/><tone id='-1' val='9'/>"
                              "<tone id='511' val='4'/><tone id='512' val='9'/><tone val='9'/></u_bits>"
                              "<snr_bits1><tone id='1' val='30'/><tone id='3' val='31'/><tone id='700' val='9'/>"
                              "</snr_bits1>")));
    EXPECT_TRUE(feed.m_up);
    ASSERT_EQ(feed.m_upBits.size(), 512u);
    // The bit list has its full length whatever tones the document names, with 0 for those it
    // leaves out.
    std::vector<int> bits(512, 0);
    bits[1] = 3;
    bits[511] = 4;
    EXPECT_EQ(feed.m_upBits, bits);
    // Missing tones give an empty list and a false flag, not 512 zeros, so the two cases can be
    // told apart.
    EXPECT_FALSE(feed.m_hasDownBits);
    EXPECT_TRUE(feed.m_downBits.empty());
    // Unlike the bits, this list ends at the highest valid tone: 3 gives four values, and the
    // ignored tone 700 does not stretch it.
    EXPECT_EQ(feed.m_snr, (std::vector<int>{0, 30, 0, 31})) << "by tone, as long as the highest tone needs";
    // All four levels are present although the document sets just dsnr, and they remain when the
    // line is down.
    ASSERT_EQ(feed.m_levels.size(), 4u);
    EXPECT_EQ(std::string(feed.m_levels[3].first), "Dn. SNR");
    EXPECT_EQ(feed.m_levels[3].second, 12u);
    std::map<std::string, uint64_t> errors;
    for (const auto& e : feed.m_errors)
        errors[e.first] = e.second;
    // Has to come before the lookups below, because operator[] adds a missing name to the map and
    // yields 0 for it.
    EXPECT_EQ(errors.size(), 16u);
    EXPECT_EQ(errors["Dn. OCD"], 7u);
    EXPECT_EQ(errors["Up. OCD"], 7u);
    EXPECT_EQ(errors["CRC"], 0u);

    // Uses the same object again, so this also proves that Read drops the tones of the document
    // before.
    ASSERT_TRUE(feed.Read(Doc("isup='false'", "<u_bits><tone id='1' val='3'/></u_bits>")));
    EXPECT_FALSE(feed.m_up);
    EXPECT_FALSE(feed.m_hasUpBits) << "no tones while the line is down";
    EXPECT_EQ(feed.m_levels.size(), 4u);
    EXPECT_FALSE(feed.Read("<adsl><stat isup='true'")) << "a broken document leaves the graphs alone";
}
