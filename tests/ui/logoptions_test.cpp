// The Log options page: disabled for good, it shows the stored options of the
// application log greyed and writes them back unchanged; the values it cannot show; the
// folder chooser; how it looks in English and Russian.

#include "dialogs/logoptions.h"

#include "optionspagetestutil.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// The position in this array is the StatusPage number and also the bit in the masks of StoreSet
// and ShownMask, so the order has to match the enum in CLogOptions.
const char* const kStatusKeys[] = {"applog_perf_enbl", "applog_conn_enbl", "applog_bndw_enbl",
                                   "applog_acc_enbl",  "applog_adsl_enbl", "applog_wrlss_enbl"};

// Tests fill the store with StoreSet, let the page load it, and compare what the page shows and
// writes back. StoreSet goes around the page, so it can store values the page itself would never
// write.
class CLogOptionsTest : public COptionsPageTest
{
protected:
    void SetUp() override
    {
        COptionsPageTest::SetUp();
        if (IsSkipped())
            return;
        m_page = MakePage<CLogOptions>();
    }
    // Every window of the page, at any depth.
    static void AllWindows(wxWindow* parent, std::vector<wxWindow*>& out)
    {
        // Each window is added before its own children. The parent passed in is not added, so the
        // caller checks the page itself separately.
        for (wxWindow* w : parent->GetChildren())
        {
            out.push_back(w);
            AllWindows(w, out);
        }
    }
    void StoreSet(bool save, const char* folder, int limit, int interval, unsigned statusMask)
    {
        m_store.SetBool("applog_save_enbl", save);
        m_store.SetString("applog_save_flnm", wxString::FromUTF8(folder));
        m_store.SetInt("applog_save_lim", limit);
        m_store.SetInt("applog_int", interval);
        // Bit i of the mask switches key i: 0x05 has bits 0 and 2, so applog_perf_enbl and
        // applog_bndw_enbl are on and the other four off.
        for (int i = 0; i < CLogOptions::STATUS_COUNT; ++i)
            m_store.SetBool(kStatusKeys[i], (statusMask >> i) & 1u);
    }
    // The reverse of StoreSet's mask: box i sets bit i, so a loaded page must give back the mask
    // that was stored.
    unsigned ShownMask() const
    {
        unsigned mask = 0;
        for (int i = 0; i < CLogOptions::STATUS_COUNT; ++i)
            if (m_page->GetStatusBox(static_cast<CLogOptions::StatusPage>(i))->GetValue())
                mask |= 1u << i;
        return mask;
    }

    CLogOptions* m_page = nullptr;
};
} // namespace

TEST_F(CLogOptionsTest, TheDefaultsOnADisabledPage)
{
    EXPECT_EQ(m_page->GetName(), "panel");
    EXPECT_EQ(m_page->GetSaveBox()->GetId(), 5778);
    EXPECT_EQ(m_page->GetSaveBox()->GetLabel(), "");
    EXPECT_EQ(m_page->GetFolderButton()->GetId(), 5777);
    EXPECT_EQ(m_page->GetFolderButton()->GetLabel(), "...");
    EXPECT_EQ(m_page->GetIntervalList()->GetId(), 5779);
    const std::vector<std::string> sizes = {"Unlimited", "1",   "10",  "50",  "100", "200", "300",
                                            "400",       "500", "600", "700", "800", "900", "1024"};
    ASSERT_EQ(m_page->GetSizeList()->GetCount(), sizes.size());
    for (unsigned i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(m_page->GetSizeList()->GetString(i), sizes[i]);
    const std::vector<std::string> intervals = {"Disabled", "10 minutes", "30 minutes", "Hour"};
    ASSERT_EQ(m_page->GetIntervalList()->GetCount(), intervals.size());
    for (unsigned i = 0; i < intervals.size(); ++i)
        EXPECT_EQ(m_page->GetIntervalList()->GetString(i), intervals[i]);
    const char* labels[] = {"Perfomance", "Connections", "Bandwidth", "Access", "ADSL", "Wireless"};
    for (int i = 0; i < CLogOptions::STATUS_COUNT; ++i)
        EXPECT_EQ(m_page->GetStatusBox(static_cast<CLogOptions::StatusPage>(i))->GetLabel(), labels[i]);

    // Nothing has been stored by the test yet, so these are the page's values for an untouched
    // store.
    m_page->LoadSettings(m_store);
    EXPECT_FALSE(m_page->GetSaveBox()->GetValue());
    EXPECT_EQ(m_page->GetLogDir(), "");
    EXPECT_EQ(m_page->GetSizeList()->GetStringSelection(), "Unlimited");
    EXPECT_EQ(m_page->GetIntervalList()->GetStringSelection(), "Disabled");
    EXPECT_EQ(ShownMask(), 0u);

    // nothing on the page can be used
    EXPECT_FALSE(m_page->IsEnabled());
    std::vector<wxWindow*> windows;
    AllWindows(m_page, windows);
    // Makes sure that the walk found the controls; with an empty list the loop below would pass
    // without checking anything.
    EXPECT_GE(windows.size(), 14u);
    // IsEnabled also takes the parents into account, so disabling the page is enough to make the
    // controls in it report false.
    for (wxWindow* w : windows)
        EXPECT_FALSE(w->IsEnabled()) << w->GetClassInfo()->GetClassName() << " " << w->GetLabel();

    m_page->SaveSettings(m_store);
    const auto again = Reread();
    // The second argument is what a read returns for a missing key. It is chosen to differ from
    // the expected value, so a key that was not written fails the check. Off is stored for the
    // interval as -1, no size limit as 0.
    EXPECT_FALSE(again->GetBool("applog_save_enbl", true));
    EXPECT_EQ(again->GetAppLogSaveFile(), "");
    EXPECT_EQ(again->GetInt("applog_save_lim", 7), 0);
    EXPECT_EQ(again->GetInt("applog_int", 7), -1);
    for (const char* key : kStatusKeys)
        EXPECT_FALSE(again->GetBool(key, true)) << key;
}

TEST_F(CLogOptionsTest, StoredValuesAreShownAndWrittenBack)
{
    // Each case gives the stored values, then what the lists show, then what is saved. Values
    // without an entry fall back and are saved as the fallback: an interval of 900 shows
    // "Disabled" and is saved as -1, a size of 5 shows "Unlimited" and is saved as 0.
    const struct
    {
        const char* name;
        bool save;
        const char* folder;
        int limit, interval;
        unsigned status;
        const char* sizeShown;
        const char* intervalShown;
        int limitSaved, intervalSaved;
    } cases[] = {
        {"all on", true, "/var/log/velmora", 1024, 3600, 0x3f, "1024", "Hour", 1024, 3600},
        {"some", false, "/tmp/\xd0\xbb\xd0\xbe\xd0\xb3", 50, 600, 0x15, "50", "10 minutes", 50, 600},
        {"half an hour", true, "", 1, 1800, 0x2a, "1", "30 minutes", 1, 1800},
        {"odd interval", false, "x", 100, 900, 0x01, "100", "Disabled", 100, -1},
        {"odd size", true, "y", 5, 600, 0x20, "Unlimited", "10 minutes", 0, 600},
        {"negative", false, "z", -3, -2, 0, "Unlimited", "Disabled", 0, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoreSet(c.save, c.folder, c.limit, c.interval, c.status);
        // A new page for each case, so that no control keeps a state from the case before.
        m_page = MakePage<CLogOptions>();
        m_page->LoadSettings(m_store);
        EXPECT_EQ(m_page->GetSaveBox()->GetValue(), c.save);
        // the store keeps 8-bit text: what it read is shown
        EXPECT_EQ(m_page->GetLogDir(), m_store.GetAppLogSaveFile());
        EXPECT_EQ(m_page->GetSizeList()->GetStringSelection(), c.sizeShown);
        EXPECT_EQ(m_page->GetIntervalList()->GetStringSelection(), c.intervalShown);
        EXPECT_EQ(ShownMask(), c.status);
        // the save row follows its switch, the whole page stays greyed
        for (wxWindow* w : {static_cast<wxWindow*>(m_page->GetFolderText()),
                            static_cast<wxWindow*>(m_page->GetFolderButton()),
                            static_cast<wxWindow*>(m_page->GetSizeList())})
        {
            // IsThisEnabled gives the control's own flag without its parents, and that follows the
            // save switch. IsEnabled stays false because the page above is disabled.
            EXPECT_EQ(w->IsThisEnabled(), c.save);
            EXPECT_FALSE(w->IsEnabled());
        }

        const wxString before = Stored();
        // Read before saving, so that the comparison after rereading is with the text as the store
        // held it and not with c.folder.
        const wxString folder = m_store.GetAppLogSaveFile();
        m_page->SaveSettings(m_store);
        // Only when both numbers have an entry in their lists can the stored text stay the same to
        // the letter. The last three cases replace at least one of them by its fallback.
        if (c.limitSaved == c.limit && c.intervalSaved == c.interval)
        {
            EXPECT_EQ(Stored(), before);
        }
        const auto again = Reread();
        // The opposite of the expected value is the fallback, so a missing key cannot pass for a
        // saved one.
        EXPECT_EQ(again->GetBool("applog_save_enbl", !c.save), c.save);
        EXPECT_EQ(again->GetAppLogSaveFile(), folder);
        EXPECT_EQ(again->GetInt("applog_save_lim", 7), c.limitSaved);
        EXPECT_EQ(again->GetInt("applog_int", 7), c.intervalSaved);
        for (int i = 0; i < CLogOptions::STATUS_COUNT; ++i)
            EXPECT_EQ(again->GetBool(kStatusKeys[i], false), ((c.status >> i) & 1u) != 0) << kStatusKeys[i];
    }
}

TEST_F(CLogOptionsTest, MouseAndKeyboardChangeNothing)
{
    StoreSet(true, "/var/log", 10, 1800, 0x05);
    m_page->LoadSettings(m_store);
    const wxString before = Stored();
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    ClickStart(m_page->GetSaveBox());
    ClickStart(m_page->GetStatusBox(CLogOptions::STATUS_CONNECTIONS));
    ClickStart(m_page->GetFolderText());
    wxUIActionSimulator sim;
    // The text, the tab and the space go to whatever has the focus; none of them may reach a
    // control of the page.
    sim.Text("abc");
    sim.Char(WXK_TAB);
    sim.Char(' ');
    // The condition is never true, so this simply handles events for 200 ms and gives a late
    // change time to show.
    guitest::WaitFor([] { return false; }, 200);
    EXPECT_TRUE(m_page->GetSaveBox()->GetValue());
    // A click that reached the Connections box would have set bit 1 and made the mask 0x07.
    EXPECT_EQ(ShownMask(), 0x05u);
    EXPECT_EQ(m_page->GetLogDir(), "/var/log");
    EXPECT_EQ(m_page->GetIntervalList()->GetStringSelection(), "30 minutes");
    m_page->SaveSettings(m_store);
    EXPECT_EQ(Stored(), before);
}

TEST_F(CLogOptionsTest, TheFolderChooser)
{
    std::vector<std::string> titles, messages;
    bool fail = false;
    wxString answer = wxS("/home/user/logs");
    // The hooks stand in for the folder dialog and the message box, so neither opens during the
    // test. They hold answer and fail by reference, so changing those between two presses changes
    // the next result without setting the hooks again.
    CLogOptions::Hooks hooks;
    hooks.chooseFolder = [&](const wxString& title) {
        titles.push_back(title.utf8_string());
        // A chooser that throws must end in a message from the page, not in an exception leaving
        // the event handler.
        if (fail)
            throw std::runtime_error("no chooser");
        return answer;
    };
    hooks.message = [&](const wxString& text, const wxString& caption, long style) {
        messages.push_back((caption + ": " + text).utf8_string());
        EXPECT_EQ(style, wxOK | wxICON_EXCLAMATION);
        return wxOK;
    };
    m_page->SetHooks(hooks);
    m_page->LoadSettings(m_store);
    // The page is disabled and its button cannot be clicked with the mouse, so the event is handed
    // straight to the button.
    auto press = [&] {
        wxCommandEvent click(wxEVT_BUTTON, CLogOptions::ID_CHOOSE_FOLDER);
        click.SetEventObject(m_page->GetFolderButton());
        m_page->GetFolderButton()->ProcessWindowEvent(click);
    };
    press();
    EXPECT_EQ(titles, std::vector<std::string>{"Choose directory to save log files"});
    EXPECT_EQ(m_page->GetLogDir(), "/home/user/logs");
    // cancelled: the folder stays
    answer.clear();
    // The chooser now returns an empty path, which must neither clear the folder nor bring up a
    // message.
    press();
    EXPECT_EQ(m_page->GetLogDir(), "/home/user/logs");
    EXPECT_TRUE(messages.empty());
    fail = true;
    press();
    // Exactly one message for the failure, and the folder chosen by the first press is still
    // there.
    EXPECT_EQ(messages, std::vector<std::string>{"Error: Failed!"});
    EXPECT_EQ(m_page->GetLogDir(), "/home/user/logs");
}

TEST_F(CLogOptionsTest, EnglishAndRussianFitThePageArea)
{
    for (const char* language : {"en", "ru"})
    {
        SCOPED_TRACE(language);
        if (std::string(language) == "ru")
        {
            // The language is changed first and the page made afterwards, because the page of
            // SetUp already has its English labels.
            UseRussian();
            m_page = MakePage<CLogOptions>();
            // Guards against a translation that was not loaded; without it the Russian round would
            // measure the English texts again.
            EXPECT_NE(m_page->GetIntervalList()->GetString(0), "Disabled");
        }
        StoreSet(true, "/var/log/velmora", 1024, 1800, 0x3f);
        m_page->LoadSettings(m_store);
        ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
        // The smallest size that holds the contents must fit into the area of the options dialog.
        // Long translated labels are what could push it over.
        const wxSize need = m_page->GetEffectiveMinSize();
        EXPECT_LE(need.x, kOptionsPageSize.x);
        EXPECT_LE(need.y, kOptionsPageSize.y);
        EXPECT_EQ(LayoutFaults(m_page), std::vector<std::string>());
        Shot(std::string("logoptions-") + language);
    }
}

TEST(CLogOptionsLayout, StatusBoxesInThreeColumnsWhenTheyFit)
{
    // Boxes are placed row by row, and a column is as wide as its widest box. The first case in
    // three columns needs 116 + 118 + 107 = 341 of 440. The second needs 483 and drops to two. The
    // next pair marks the limit: 100 + 100 + 240 = 440 still fits, 441 does not. With no boxes at
    // all the answer is three.
    const struct
    {
        std::vector<int> widths;
        int room, columns;
    } cases[] = {
        {{116, 118, 107, 83, 72, 94}, 440, 3},
        {{187, 124, 90, 88, 72, 172}, 440, 2}, // the widest of each column: 187 + 124 + 172
        {{100, 100, 100, 100, 100, 240}, 440, 3},
        {{100, 100, 100, 100, 100, 241}, 440, 2},
        {{}, 0, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLogOptions::StatusColumns(c.widths, c.room), c.columns) << c.widths.size() << " " << c.room;
}
