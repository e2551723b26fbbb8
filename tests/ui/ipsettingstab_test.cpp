// The IP Settings page on its own: the report it shows, what it offers the window's
// commands, and a web address in the report that opens on a real click.

#include "pages/ipsettingstab.h"

#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <wx/font.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace
{
class CIPSettingsTabTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        if (IsSkipped())
            return;
        m_frame = new wxFrame(nullptr, wxID_ANY, wxS("IP Settings"), wxPoint(40, 40), wxSize(640, 400));
        m_page = new CIPSettingsTab(m_frame);
        m_page->SetOpener([this](const wxString& address) {
            m_opened.push_back(address.ToStdString());
            return true;
        });
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_page, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->Destroy();
        CGuiTest::TearDown();
    }

    // Clicks the middle of the character at a text position.
    void ClickAt(long position)
    {
        const wxPoint at = m_page->PositionToCoords(position);
        ASSERT_NE(at, wxDefaultPosition) << position;
        const wxPoint screen = m_page->ClientToScreen(at + wxPoint(3, m_page->GetCharHeight() / 2));
        wxUIActionSimulator sim;
        sim.MouseMove(screen);
        guitest::ProcessEvents();
        sim.MouseClick();
        guitest::ProcessEvents();
    }

    wxFrame* m_frame = nullptr;
    CIPSettingsTab* m_page = nullptr;
    std::vector<std::string> m_opened;
};
} // namespace

TEST_F(CIPSettingsTabTest, ShowsTheLastReportAndOffersOnlySaveWhileItHasText)
{
    EXPECT_EQ(m_page->GetName(), "text");
    EXPECT_TRUE(m_page->IsMultiLine());
    EXPECT_FALSE(m_page->IsEditable());
    EXPECT_TRUE(m_page->HasFlag(wxTE_AUTO_URL));
    const wxFont font = m_page->GetFont();
    EXPECT_EQ(font.GetFamily(), wxFONTFAMILY_TELETYPE);
    EXPECT_EQ(font.GetPointSize(), 10);
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_EQ(m_page->GetHelpTopic(), 6);
    EXPECT_FALSE(m_page->HasTimeRange());

    // Before the first report: empty, nothing to save.
    EXPECT_TRUE(m_page->GetText().empty());
    EXPECT_FALSE(m_page->CanSave());

    const wxString first = wxString::FromUTF8("Router IP settings:\n\neth1: inet 203.0.113.77\n\xC3\xBC");
    m_page->OnText(first);
    EXPECT_EQ(m_page->GetValue(), first);
    EXPECT_EQ(m_page->GetText(), first);
    EXPECT_TRUE(m_page->CanSave());
    // A new report replaces the old one.
    m_page->OnText(wxS("Router IP settings:\n\nbr0"));
    EXPECT_EQ(m_page->GetText(), wxS("Router IP settings:\n\nbr0"));

    // Clear and the advanced view are not offered; the other feeds change nothing.
    EXPECT_FALSE(m_page->CanClear());
    EXPECT_FALSE(m_page->HasAdvanced());
    m_page->OnValue(5);
    m_page->OnReset();
    EXPECT_EQ(m_page->GetText(), wxS("Router IP settings:\n\nbr0"));
    m_page->OnText(wxString());
    EXPECT_FALSE(m_page->CanSave());
}

TEST_F(CIPSettingsTabTest, AWebAddressInTheReportOpensOnAClickAndPlainTextDoesNot)
{
    const wxString report = wxS("Router IP settings:\n\nbr0 web interface http://192.168.10.1/status here\n");
    m_page->OnText(report);
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));

    ClickAt(report.find(wxS("IP settings")));
    EXPECT_TRUE(m_opened.empty()) << "plain text is no link";

    ClickAt(report.find(wxS("192.168")));
    EXPECT_TRUE(guitest::WaitFor([this] { return !m_opened.empty(); }));
    EXPECT_EQ(m_opened, (std::vector<std::string>{"http://192.168.10.1/status"}));
}
