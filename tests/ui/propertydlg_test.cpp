// The options dialog: its threshold pages from the stored records and back, the pages in
// the order of their table with their icons, pages that failed to load left unsaved,
// and the main window's options flow with the real dialog.

#include "dialogs/propertydlg.h"

#include "mainwndtestutil.h"

#include "core/property.h"
#include "dialogs/generaloptions.h"
#include "dialogs/levelchooser.h"
#include "dialogs/logoptions.h"
#include "dialogs/notifyoptions.h"
#include "dialogs/portforwardoptions.h"
#include "dialogs/reactionchooser.h"
#include "dialogs/scheduleroptions.h"
#include "dialogs/syslogoptions.h"
#include "optionspagetestutil.h"
#include "ui/mainwndids.h"
#include "ui/statusctrl.h"

#include <wx/artprov.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/cshelp.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Moves a slider as a drag does.
void Drag(wxSlider* slider, int value)
{
    // SetValue sends no event, so the scroll event is built by hand. ProcessEvent runs the
    // handlers at once, and the levels are up to date when Drag returns.
    slider->SetValue(value);
    wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), value, wxVERTICAL);
    event.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(event);
}

// Picks an entry of a list as the user does.
void Pick(wxComboBox* list, const wxString& entry)
{
    const int index = list->FindString(entry);
    // A failed assertion leaves only this helper; the calling test goes on with the old selection.
    ASSERT_NE(index, wxNOT_FOUND) << entry;
    PickEntry(list, index);
}

// The scripts keep their default values; a record that needs them gets them from the caller
// afterwards.
CProperty Record(uint8_t warning, uint8_t alarm, int warnReaction, int alarmReaction, bool repair)
{
    CProperty p;
    p.m_warnLevel = warning;
    p.m_alarmLevel = alarm;
    p.m_warnReaction = warnReaction;
    p.m_alarmReaction = alarmReaction;
    p.m_repair = repair;
    return p;
}

// A page of another kind, as the dialog sees one.
class CFakePage : public wxPanel
{
public:
    // The parent owns the page. The saved list is borrowed and has to live until the last save of
    // the page.
    CFakePage(wxWindow* parent, bool throws, std::vector<std::string>* saved, std::string name)
        : wxPanel(parent), m_throws(throws), m_saved(saved), m_name(std::move(name))
    {
    }
    void LoadSettings(const CPropertyStorage&)
    {
        // Stands for a page whose settings can't be read; the dialog has to deal with the
        // exception.
        if (m_throws)
            throw std::runtime_error("unreadable");
    }
    void SaveSettings(CPropertyStorage& store)
    {
        // Leaves two traces of a save: the name in the list shows which pages were saved, and the
        // key in the store shows that the right store was passed.
        m_saved->push_back(m_name);
        store.SetString(m_name.c_str(), wxS("saved"));
    }

private:
    bool m_throws;
    std::vector<std::string>* m_saved;
    std::string m_name;
};

// Every error logged while it lives.
class CLogRecorder : public wxLog
{
public:
    // SetActiveTarget returns the former target without deleting it, so the destructor can put it
    // back.
    CLogRecorder() : m_old(wxLog::SetActiveTarget(this)) {}
    ~CLogRecorder() override { wxLog::SetActiveTarget(m_old); }
    std::vector<std::string> errors;

protected:
    // Taken at this level because the record info carries the name of the logging function, which
    // becomes the prefix of the text. The base is not called, so nothing is shown while the
    // recorder is active.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        if (level == wxLOG_Error)
            errors.push_back(std::string(info.func) + ": " + msg.ToStdString());
    }

private:
    wxLog* m_old;
};

// Acts on the options dialog once it runs modally (from a timer, as a user would);
// ends it with Cancel when it is still open after the time-out.
class CDialogDriver : public wxEvtHandler
{
public:
    // Has to be made before the call that opens the dialog, since that call blocks until the
    // dialog ends. The modal loop still delivers timer events, and the action runs from there.
    explicit CDialogDriver(std::function<void(CPropertyDlg&)> act) : m_act(std::move(act))
    {
        m_timer.SetOwner(this);
        Bind(wxEVT_TIMER, &CDialogDriver::OnTimer, this);
        m_timer.Start(50);
    }
    ~CDialogDriver() override { m_timer.Stop(); }
    // Read by the test after the modal call has returned: whether the action ran at all, and
    // whether the dialog had to be cancelled.
    bool acted = false, timedOut = false;

private:
    void OnTimer(wxTimerEvent&)
    {
        for (wxWindow* w : wxTopLevelWindows)
        {
            auto* dialog = dynamic_cast<CPropertyDlg*>(w);
            // The dialog object may exist before it is ready, so ticks are ignored until it is
            // both modal and shown; EndModal would be wrong before that.
            if (!dialog || !dialog->IsModal() || !dialog->IsShown())
                continue;
            if (!acted)
            {
                // Set before the action runs, because an action may process events itself and let
                // the next tick in. That tick then counts as waiting instead of acting a second
                // time.
                acted = true;
                m_act(*dialog);
            }
            else if (++m_waited > 100)
            {
                // Reached on the 101st tick after the action, at 50 ms each about 5 seconds.
                // Without it a dialog that doesn't close would block the test for good.
                timedOut = true;
                dialog->EndModal(wxID_CANCEL);
            }
            // One tick serves one dialog only. The list isn't walked any further, as the action
            // may have changed it.
            return;
        }
        // Before the action the timer keeps looking for the dialog; once the dialog has gone there
        // is nothing left to watch.
        if (acted)
            m_timer.Stop();
    }

    std::function<void(CPropertyDlg&)> m_act;
    wxTimer m_timer;
    int m_waited = 0;
};

class CPropertyDlgTest : public COptionsPageTest
{
protected:
    void SetUp() override
    {
        COptionsPageTest::SetUp();
        if (IsSkipped())
            return;
        // A stored set the pages can show, none of it the defaults.
        m_store.SetProperty(PROP_NAT, Record(70, 85, REACT_NONE, REACT_REBOOT, true));
        m_store.SetProperty(PROP_MEMORY, Record(60, 75, REACT_FLUSH, REACT_NONE, false));
        m_store.SetProperty(PROP_ROUTING, Record(50, 60, REACT_FLUSH, REACT_REBOOT, false));
        // The only record with scripts. They are never shown on a page, so they tell whether
        // hidden values survive a load and a save.
        CProperty cpu = Record(40, 45, REACT_SCRIPT, REACT_REBOOT, false);
        cpu.m_warnScript = wxS("killall -HUP dnsmasq");
        cpu.m_alarmScript = wxS("echo alarm");
        m_store.SetProperty(PROP_CPU, cpu);
        // One character for each hour of a week, 7 x 24 = 168. Two hours are set so that the
        // schedule differs from an empty one.
        std::string week(168, '0');
        week[3] = week[100] = '1';
        m_store.SetStringA("sched_reboot", week);
        m_store.SetBool("sched_reboot_enbl", true);
        // Written out at once, because some tests compare the text of the file.
        m_store.Save();
    }
    void TearDown() override
    {
        // The dialog works on m_store through a pointer, so it has to go before the base class
        // cleans up.
        m_dialog.reset();
        COptionsPageTest::TearDown();
    }
    // Replaces the dialog of an earlier call, so references from that call, also those from Page,
    // are dead afterwards. The page is a plain int so that tests can ask for values outside the
    // enum.
    CPropertyDlg& Make(int page = PROP_NONE)
    {
        m_dialog = std::make_unique<CPropertyDlg>(&m_store, wxS(VELMORA_BUILD_DIR "/images/"));
        EXPECT_TRUE(m_dialog->Create(static_cast<cPanelType>(page), wxS("Options"), wxS("dialog")));
        return *m_dialog;
    }
    // Throws instead of asserting, because a fatal assertion can't be used in a function that
    // returns a value. The exception fails the test.
    const CPropertyDlg::CThresholdPage& Page(cPanelType type)
    {
        for (const CPropertyDlg::CThresholdPage& t : m_dialog->GetThresholdPages())
            if (t.type == type)
                return t;
        throw std::runtime_error("no such page");
    }
    using COptionsPageTest::Stored;
    // A function of this name hides the base class ones, so the using declaration above is needed
    // to keep both callable.
    CProperty Stored(CPropertyStorage& store, cPanelType type)
    {
        CProperty p;
        store.GetProperty(type, p);
        return p;
    }

    std::unique_ptr<CPropertyDlg> m_dialog;
};
} // namespace

TEST_F(CPropertyDlgTest, ThresholdPagesShowTheStoredLevelsReactionsAndRepairFlag)
{
    CPropertyDlg& dialog = Make();
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_EQ(dialog.GetTitle(), "Options");
    EXPECT_TRUE(dialog.GetExtraStyle() & wxDIALOG_EX_CONTEXTHELP);
    EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));
    const struct
    {
        cPanelType type;
        const char* title;
        int warning, alarm;
        std::vector<std::string> entries;
        // The shown texts are what the lists display, the kept numbers what the page gives back on
        // save. They differ for a reaction that isn't offered: Memory shows Nothing but keeps 1,
        // which is Flush.
        const char *shownWarning, *shownAlarm;
        int keptWarning, keptAlarm;
        // Whether the page has the repair box, and its state. The second value is only looked at
        // when the box exists.
        bool repairBox, repair;
    } cases[] = {
        {PROP_NAT, "NAT", 70, 85, {"Nothing", "Reboot"}, "Nothing", "Reboot", 0, 2, true, true},
        // Flush is not offered: shown as Nothing, kept
        {PROP_MEMORY, "Memory", 60, 75, {"Nothing", "Reboot"}, "Nothing", "Nothing", 1, 0, false, false},
        {PROP_ROUTING, "Routing", 50, 60, {"Nothing", "Flush", "Reboot"}, "Flush", "Reboot", 1, 2, false, false},
        // the script reaction is never offered
        {PROP_CPU, "CPU", 40, 45, {"Nothing", "Reboot"}, "Nothing", "Reboot", 3, 2, false, false},
    };
    ASSERT_EQ(dialog.GetThresholdPages().size(), 4u);
    for (const auto& c : cases)
    {
        const CPropertyDlg::CThresholdPage& t = Page(c.type);
        const int index = dialog.FindPage(c.type);
        // Fatal, because wxNOT_FOUND is -1 and would turn into a huge index in the casts below.
        ASSERT_NE(index, wxNOT_FOUND) << c.title;
        EXPECT_EQ(dialog.GetBookCtrl()->GetPageText(static_cast<size_t>(index)), c.title);
        // The icon number equals the panel type: NAT is type 1 and shows icon 1.
        EXPECT_EQ(dialog.GetBookCtrl()->GetPageImage(static_cast<size_t>(index)), c.type) << c.title;
        // The slider, the level that the chooser reports and the preview bar each hold the number,
        // so all three are compared to catch one that is not updated.
        EXPECT_EQ(t.levels->GetWarningSlider()->GetValue(), c.warning) << c.title;
        EXPECT_EQ(t.levels->GetAlarmSlider()->GetValue(), c.alarm) << c.title;
        EXPECT_EQ(t.levels->GetWarningLevel(), c.warning) << c.title;
        EXPECT_EQ(t.levels->GetAlarmLevel(), c.alarm) << c.title;
        // the preview shows a full bar coloured at the loaded levels
        EXPECT_EQ(t.levels->GetPreview()->GetPercent(), 100) << c.title;
        EXPECT_EQ(t.levels->GetPreview()->GetWarningLevel(), c.warning) << c.title;
        EXPECT_EQ(t.levels->GetPreview()->GetAlarmLevel(), c.alarm) << c.title;
        // These ids repeat on each threshold page, and the warning list below has 11000 too. An id
        // alone therefore doesn't identify a control in this dialog.
        EXPECT_EQ(t.levels->GetWarningSlider()->GetId(), 11000);
        EXPECT_EQ(t.levels->GetAlarmSlider()->GetId(), 11001);
        EXPECT_EQ(t.levels->GetWarningSlider()->GetMax(), 100);
        EXPECT_EQ(t.levels->GetWarningSlider()->GetName(), "slider");
        EXPECT_EQ(Entries(t.reactions->GetWarningList()), c.entries) << c.title;
        EXPECT_EQ(Entries(t.reactions->GetAlarmList()), c.entries) << c.title;
        EXPECT_EQ(t.reactions->GetWarningList()->GetValue(), c.shownWarning) << c.title;
        EXPECT_EQ(t.reactions->GetAlarmList()->GetValue(), c.shownAlarm) << c.title;
        EXPECT_EQ(t.reactions->GetWarningReaction(), c.keptWarning) << c.title;
        EXPECT_EQ(t.reactions->GetAlarmReaction(), c.keptAlarm) << c.title;
        EXPECT_EQ(t.reactions->GetWarningList()->GetId(), 11000);
        EXPECT_EQ(t.reactions->GetAlarmList()->GetName(), "comboBox");
        // The pointer is null on pages without the box, so code that walks the pages must test it.
        EXPECT_EQ(t.repair != nullptr, c.repairBox) << c.title;
        if (t.repair)
        {
            EXPECT_EQ(t.repair->GetValue(), c.repair);
            EXPECT_EQ(t.repair->GetLabel(), "Reboot or repair if leaked more than 100% of table");
            EXPECT_EQ(t.repair->GetName(), "check");
        }
    }
    // The lists show Nothing for the script reaction, yet the script texts must be held by the
    // page so that a save can write them back.
    EXPECT_EQ(Page(PROP_CPU).reactions->GetWarningScript(), "killall -HUP dnsmasq");
    EXPECT_EQ(Page(PROP_CPU).reactions->GetAlarmScript(), "echo alarm");
    ASSERT_NE(dialog.GetSchedulerPage(), nullptr);
    EXPECT_TRUE(dialog.GetSchedulerPage()->IsRebootEnabled());
    // Hour 100 is one of the two set in SetUp.
    EXPECT_EQ(dialog.GetSchedulerPage()->GetSchedule()[100], '1');
}

TEST_F(CPropertyDlgTest, PagesFollowTheTableWithTheirIcons)
{
    CPropertyDlg& dialog = Make();
    wxBookCtrlBase* book = dialog.GetBookCtrl();
    std::vector<std::string> titles;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
    {
        titles.push_back(book->GetPageText(i).ToStdString());
        // The icon follows the table position of the page and not the order in which pages were
        // added.
        EXPECT_EQ(book->GetPageImage(i), dialog.GetPagePosition(i)) << i;
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "NAT", "Memory", "Routing", "CPU", "SysLog", "Notification",
                                                "Scheduler", "Log", "P. Forward"}));
    // With all ten pages present, the position in the book and in the table are the same. A sheet
    // with fewer pages has gaps.
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(dialog.GetPagePosition(i), static_cast<int>(i));
    ASSERT_EQ(dialog.GetImages()->GetImageCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(dialog.GetImages()->GetBitmap(i).GetSize(), wxSize(24, 24)) << i;
    EXPECT_NE(dialog.FindWindow(wxID_OK), nullptr);
    EXPECT_NE(dialog.FindWindow(wxID_CANCEL), nullptr);
    EXPECT_NE(dialog.FindWindow(wxID_HELP), nullptr);

    // the icons differ from each other; without the folder all are the stock one
    const wxImage nat = dialog.GetImages()->GetBitmap(1).ConvertToImage();
    const wxImage memory = dialog.GetImages()->GetBitmap(2).ConvertToImage();
    // The pixels are compared as byte strings of 24 x 24 x 3 = 1728 bytes. The length is given
    // because pixel data may contain zeros, and comparing the pointers would only compare
    // addresses.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(nat.GetData()), 24 * 24 * 3),
              std::string(reinterpret_cast<const char*>(memory.GetData()), 24 * 24 * 3));
    // Never created as a window: the constructor alone fills the image list, and a missing folder
    // must still give ten images.
    CPropertyDlg bare(&m_store, wxS("/nonexistent/"));
    ASSERT_EQ(bare.GetImages()->GetImageCount(), 10);
    const wxImage stock = wxArtProvider::GetBitmap(wxART_NEW, wxART_OTHER, wxSize(24, 24)).ConvertToImage();
    const wxImage first = bare.GetImages()->GetBitmap(0).ConvertToImage();
    ASSERT_TRUE(first.IsOk());
    EXPECT_EQ(first.GetSize(), wxSize(24, 24));
    // The art provider may have no such bitmap or another size; the pixels can only be compared
    // when it matches.
    if (stock.IsOk() && stock.GetSize() == wxSize(24, 24))
    {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.GetData()), 24 * 24 * 3),
                  std::string(reinterpret_cast<const char*>(stock.GetData()), 24 * 24 * 3));
    }
}

// Only the four threshold pages can be asked for. 7 is the table position of Scheduler, which
// isn't one of them, so it opens General just as -1 does.
TEST_F(CPropertyDlgTest, OpensOnTheAskedThresholdPageOrTheFirstPage)
{
    const struct
    {
        int page;
        const char* shown;
    } cases[] = {{PROP_NONE, "General"}, {PROP_NAT, "NAT"}, {PROP_ROUTING, "Routing"},
                 {PROP_CPU, "CPU"},      {7, "General"},    {-1, "General"}};
    for (const auto& c : cases)
    {
        // Each round destroys the dialog of the round before.
        CPropertyDlg& dialog = Make(c.page);
        const int selected = dialog.GetBookCtrl()->GetSelection();
        ASSERT_NE(selected, wxNOT_FOUND) << c.page;
        EXPECT_EQ(dialog.GetBookCtrl()->GetPageText(static_cast<size_t>(selected)), c.shown) << c.page;
    }
}

TEST_F(CPropertyDlgTest, OkWithoutAChangeWritesTheSameValuesBack)
{
    std::vector<CProperty> before;
    for (cPanelType type : {PROP_NAT, PROP_MEMORY, PROP_ROUTING, PROP_CPU})
        before.push_back(Stored(m_store, type));
    // Makes sure that the file text really contains the records, since the comparison below would
    // also pass on two empty texts.
    ASSERT_NE(m_folder.AllFiles().find("w_lvl=\"70\""), std::string::npos);
    // the first OK adds the keys the pages show with their defaults
    Make();
    // The restart flag is optional; null means that the caller doesn't want it.
    m_dialog->SaveData(nullptr);
    m_store.Save();
    // The second dialog must load from the completed store, so the first one is dropped before the
    // file text is taken.
    m_dialog.reset();
    const std::string file = m_folder.AllFiles();
    ASSERT_NE(file.find("applog_int="), std::string::npos);
    ASSERT_NE(file.find("pf_auto_st="), std::string::npos);
    ASSERT_NE(file.find("gui_check_upd="), std::string::npos);
    Make();
    // Starts as true so that the check below fails unless SaveData really writes the flag.
    bool restart = true;
    m_dialog->SaveData(&restart);
    m_store.Save();
    EXPECT_FALSE(restart);
    // The whole text has to match, so even a changed time stamp would show.
    EXPECT_EQ(m_folder.AllFiles(), file);
    size_t i = 0;
    // Must list the types in the same order as the loop at the start, as i pairs each one with its
    // earlier record.
    for (cPanelType type : {PROP_NAT, PROP_MEMORY, PROP_ROUTING, PROP_CPU})
    {
        EXPECT_EQ(Stored(m_store, type), before[i]) << type << ": time stamp and scripts kept";
        EXPECT_FALSE(m_store.HasChanged(type, before[i])) << type;
        ++i;
    }
}

TEST_F(CPropertyDlgTest, EveryPageShowsTheStoreAndWritesItsChangesBack)
{
    // Changed in memory only. The dialog reads the store object, so no Save is needed before Make.
    m_store.SetBool("gui_check_upd", false);
    m_store.SetInt("sl_udp_port", 1514);
    m_store.SetString("smtp_srv", wxS("mail.example.org"));
    m_store.SetInt("applog_int", 3600);
    m_store.SetInt("pf_auto_st", 2000);
    m_store.SetBool("sched_reboot_enbl", false);
    CPropertyDlg& dialog = Make();
    ASSERT_TRUE(dialog.GetGeneralPage() && dialog.GetSysLogPage() && dialog.GetNotifyPage() && dialog.GetLogPage() &&
                dialog.GetPortForwardPage() && dialog.GetSchedulerPage());
    EXPECT_FALSE(dialog.GetGeneralPage()->GetUpdateBox()->GetValue());
    EXPECT_EQ(dialog.GetSysLogPage()->GetPort(), 1514);
    EXPECT_EQ(dialog.GetNotifyPage()->GetServer(), "mail.example.org");
    EXPECT_EQ(dialog.GetLogPage()->GetInterval(), 3600);
    EXPECT_EQ(dialog.GetPortForwardPage()->GetMinimalPortText()->GetValue(), "2000");
    EXPECT_FALSE(dialog.GetSchedulerPage()->IsRebootEnabled());

    dialog.GetGeneralPage()->GetUpdateBox()->SetValue(true);
    dialog.GetSysLogPage()->SetPort(2514);
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    dialog.GetNotifyPage()->GetServerField()->ChangeValue(wxS("smtp.example.org"));
    dialog.GetPortForwardPage()->SetMinimalPort(3000);
    dialog.GetSchedulerPage()->SetRebootEnabled(true);
    // The OK button validates before it closes the dialog; SaveData is called directly here, so
    // the check is made by hand.
    ASSERT_TRUE(dialog.Validate());
    bool restart = true;
    dialog.SaveData(&restart);
    m_store.Save();
    EXPECT_FALSE(restart);
    // Read through a second store, so the values have to come from what was saved and not from the
    // memory of m_store.
    std::unique_ptr<CPropertyStorage> again = Reread();
    EXPECT_TRUE(again->GetBool("gui_check_upd", false));
    EXPECT_EQ(again->GetInt("sl_udp_port", 0), 2514);
    EXPECT_EQ(again->GetString("smtp_srv"), "smtp.example.org");
    EXPECT_EQ(again->GetInt("applog_int", 0), 3600) << "the disabled Log page writes back what it shows";
    EXPECT_EQ(again->GetInt("pf_auto_st", 0), 3000);
    EXPECT_TRUE(again->GetBool("sched_reboot_enbl", false));
}

TEST_F(CPropertyDlgTest, ChangedLevelsReactionsAndRepairReachTheStore)
{
    // a repair flag stored on a page without the box is cleared by the next OK
    m_store.SetProperty(PROP_MEMORY, Record(60, 75, REACT_FLUSH, REACT_NONE, true));
    const CProperty cpuBefore = Stored(m_store, PROP_CPU);
    Make();
    // warning dragged above the alarm drags the alarm along
    CLevelChooser* nat = Page(PROP_NAT).levels;
    // The pair starts at 70 and 85. Raising the warning to 90 passes the alarm, which follows to
    // 90, so the warning is never above the alarm.
    Drag(nat->GetWarningSlider(), 90);
    EXPECT_EQ(nat->GetAlarmSlider()->GetValue(), 90);
    EXPECT_EQ(nat->GetPreview()->GetWarningLevel(), 90);
    EXPECT_EQ(nat->GetPreview()->GetAlarmLevel(), 90);
    Pick(Page(PROP_NAT).reactions->GetWarningList(), wxS("Reboot"));
    Page(PROP_NAT).repair->SetValue(false);
    // alarm dragged below the warning jumps back to it
    CLevelChooser* routing = Page(PROP_ROUTING).levels;
    // The pair starts at 50 and 60. An alarm of 20 would be below the warning, so it stops at 50;
    // the warning itself doesn't move.
    Drag(routing->GetAlarmSlider(), 20);
    EXPECT_EQ(routing->GetAlarmSlider()->GetValue(), 50);
    EXPECT_EQ(routing->GetAlarmLevel(), 50);
    // The order of the two drags matters: the alarm is already held at 50, and lowering the
    // warning afterwards leaves it there, giving 30 and 50. The other way round the alarm would
    // have stopped at 30.
    Drag(routing->GetWarningSlider(), 30);
    Pick(Page(PROP_ROUTING).reactions->GetAlarmList(), wxS("Nothing"));
    // the memory page's kept Flush is replaced once the user picks
    Pick(Page(PROP_MEMORY).reactions->GetWarningList(), wxS("Reboot"));

    m_dialog->SaveData(nullptr);
    m_store.Save();
    std::unique_ptr<CPropertyStorage> again = Reread();
    const CProperty n = Stored(*again, PROP_NAT), m = Stored(*again, PROP_MEMORY), r = Stored(*again, PROP_ROUTING);
    EXPECT_EQ(n.m_warnLevel, 90);
    EXPECT_EQ(n.m_alarmLevel, 90);
    EXPECT_EQ(n.m_warnReaction, REACT_REBOOT);
    // Never picked in this test: a drag of the levels must leave the reactions alone.
    EXPECT_EQ(n.m_alarmReaction, REACT_REBOOT);
    EXPECT_FALSE(n.m_repair);
    EXPECT_EQ(m.m_warnReaction, REACT_REBOOT);
    EXPECT_EQ(m.m_alarmReaction, REACT_NONE);
    EXPECT_FALSE(m.m_repair);
    EXPECT_EQ(r.m_warnLevel, 30);
    EXPECT_EQ(r.m_alarmLevel, 50);
    EXPECT_EQ(r.m_warnReaction, REACT_FLUSH);
    EXPECT_EQ(r.m_alarmReaction, REACT_NONE);
    // untouched: the unoffered script reaction and the scripts pass through
    EXPECT_EQ(Stored(m_store, PROP_CPU), cpuBefore);
}

TEST_F(CPropertyDlgTest, APageThatFailedToLoadOrIsMissingIsNotSaved)
{
    // Has to be active before the pages are added, because a failed load is logged from within
    // AddOptionsPage.
    CLogRecorder log;
    // a bare sheet: only the pages of the test
    m_dialog = std::make_unique<CPropertyDlg>(&m_store, wxS(VELMORA_BUILD_DIR "/images/"));
    CPropertyDlg& dialog = *m_dialog;
    // The style decides which book control is built, so it has to be set before Create.
    dialog.SetSheetStyle(wxPROPSHEET_TREEBOOK);
    // The qualified call goes round CPropertyDlg::Create, which would add the real pages.
    ASSERT_TRUE(dialog.wxPropertySheetDialog::Create(nullptr, wxID_ANY, wxS("Options")));
    wxBookCtrlBase* book = dialog.GetBookCtrl();
    std::vector<std::string> saved;
    // With a name for its data, a page that fails to load is logged and stays in the book, marked
    // as not loaded.
    auto* notify = dialog.AddOptionsPage(new CFakePage(book, true, &saved, "fake_notify"), wxS("Notification"), 6,
                                         "NotifyPageData");
    auto* general = dialog.AddOptionsPage(new CFakePage(book, false, &saved, "fake_general"), wxS("General"), 0,
                                          "GeneralPageData");
    auto* log9 = dialog.AddOptionsPage(new CFakePage(book, false, &saved, "fake_pf"), wxS("P. Forward"), 9);
    // Without a name the exception reaches the caller. The page is in the book by then, as the
    // titles below show, but it must not be saved.
    EXPECT_THROW(dialog.AddOptionsPage(new CFakePage(book, true, &saved, "fake_log"), wxS("Log"), 8),
                 std::runtime_error);
    // One error for two failed loads: only the named page is logged. The text is the function
    // name, a colon and the message.
    EXPECT_EQ(log.errors, (std::vector<std::string>{"CPropertyDlg::LoadNotifyPageData: Can't load NotifyPageData"}));
    EXPECT_FALSE(dialog.IsPageLoaded(notify));
    EXPECT_TRUE(dialog.IsPageLoaded(general));
    EXPECT_TRUE(dialog.IsPageLoaded(log9));

    // in the order of the table, each with its icon
    std::vector<std::string> titles;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
    {
        titles.push_back(book->GetPageText(i).ToStdString());
        EXPECT_EQ(book->GetPageImage(i), dialog.GetPagePosition(i)) << i;
    }
    // Added at positions 6, 0, 9 and 8, found in the order 0, 6, 8, 9.
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "Notification", "Log", "P. Forward"}));
    dialog.SaveData(nullptr);
    // Both failed pages are left out. Saving them would overwrite stored values with whatever the
    // page happened to show.
    EXPECT_EQ(saved, (std::vector<std::string>{"fake_general", "fake_pf"}));
    EXPECT_EQ(m_store.GetString("fake_notify"), wxString());
    EXPECT_EQ(m_store.GetString("fake_general"), "saved");
}

TEST_F(CPropertyDlgTest, TheRestartQuestionAndHelpGoThroughTheirHooks)
{
    CPropertyDlg& dialog = Make();
    std::vector<std::string> asked;
    int answer = wxYES;
    // Takes the place of a modal message box, which would block the test. The answer is captured
    // by reference, so the loop below can change it between saves.
    dialog.SetMessageHook([&](const wxString& text, const wxString& caption, long style) {
        asked.push_back(caption.ToStdString() + ": " + text.ToStdString());
        EXPECT_EQ(style, wxYES_NO | wxICON_QUESTION);
        return answer;
    });
    std::vector<std::string> topics;
    dialog.SetHelpHook([&](const wxString& topic) { topics.push_back(topic.ToStdString()); });

    // a page whose save asks, as the General page does for a changed language
    std::vector<std::string> saved;
    // A second General page next to the real one. The last argument replaces the plain save: it
    // gets the page, the store and the restart flag to fill in.
    dialog.AddOptionsPage(new CFakePage(dialog.GetBookCtrl(), false, &saved, "fake_general"), wxS("General"), 0,
                          "GeneralPageData", [&dialog](CFakePage& page, CPropertyStorage& store, bool& restart) {
                              page.SaveSettings(store);
                              restart = dialog.AskRestart();
                          });
    for (int a : {wxYES, wxNO})
    {
        answer = a;
        // Starts as the opposite of the expected result, so a flag that nobody writes fails the
        // check.
        bool restart = a != wxYES;
        dialog.SaveData(&restart);
        EXPECT_EQ(restart, a == wxYES);
    }
    // One question for each save, both from the added page; the real General page doesn't ask, as
    // its language is unchanged.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Info: You need to restart the application before\n the language change will take "
                        "effect.\nRestart Now?");

    // Help events travel up from a control to its parents, so one sent to a slider has to reach
    // the dialog's handler. The Help button below must lead to the same topic.
    wxHelpEvent help(wxEVT_HELP, Page(PROP_NAT).levels->GetWarningSlider()->GetId());
    help.SetEventObject(Page(PROP_NAT).levels->GetWarningSlider());
    Page(PROP_NAT).levels->GetWarningSlider()->GetEventHandler()->ProcessEvent(help);
    wxCommandEvent button(wxEVT_BUTTON, wxID_HELP);
    button.SetEventObject(dialog.FindWindow(wxID_HELP));
    dialog.FindWindow(wxID_HELP)->GetEventHandler()->ProcessEvent(button);
    EXPECT_EQ(topics, (std::vector<std::string>{"#options", "#options"}));
}

TEST_F(CPropertyDlgTest, KeysOnTheSliderMoveTheLevels)
{
    CPropertyDlg& dialog = Make(PROP_NAT);
    // Simulated keys go to the window that has the focus, so the dialog must really be on the
    // screen, though it needn't be modal.
    ASSERT_TRUE(guitest::ShowAndSettle(&dialog));
    wxSlider* alarm = Page(PROP_NAT).levels->GetAlarmSlider();
    alarm->SetFocus();
    // The focus may change only after events have run; keys sent too early would go elsewhere.
    ASSERT_TRUE(guitest::WaitFor([&] { return wxWindow::FindFocus() == alarm; }));
    wxUIActionSimulator sim;
    // 100 at the top: Down lowers the level, Home goes to the top
    for (int i = 0; i < 20; ++i)
        sim.Char(WXK_DOWN);
    // The alarm starts at 85 and the warning at 70. Twenty presses are more than the 15 steps
    // between them, so the level has to stop at 70 and not go on to 65.
    ASSERT_TRUE(guitest::WaitFor([&] { return Page(PROP_NAT).levels->GetAlarmLevel() == 70; }))
        << int(Page(PROP_NAT).levels->GetAlarmLevel());
    EXPECT_EQ(alarm->GetValue(), 70) << "held at the warning level";
    EXPECT_EQ(Page(PROP_NAT).levels->GetPreview()->GetAlarmLevel(), 70);
    dialog.Hide();
}

// The main window's Options with the real dialog.
class CMainWndOptionsTest : public CMainWndTest
{
protected:
    // Needs a window, so Make comes first. Each page asked for is noted in optionPages before the
    // modal dialog runs.
    void UseRealDialog()
    {
        CMainWnd::Dialogs d;
        d.options = [this](int page, bool* restart) {
            optionPages.push_back(page);
            return frame->RunOptionsDialog(page, restart);
        };
        frame->SetDialogs(d);
    }
    // The logic's syslog servers listen on loopback; the port of each one made goes to ports.
    void RecordSyslogPorts(std::vector<int>& ports)
    {
        // Must be set before the window starts, or the first server isn't recorded. The list is
        // held by reference and has to live as long as servers can be made.
        frame->GetLogic().SetSyslogFactory([&ports](wxEvtHandler* owner, int udpPort) {
            ports.push_back(udpPort);
            return new CSysLogSrv(owner, udpPort, 0, SL_LISTEN_ALL, "127.0.0.1");
        });
    }
};

TEST_F(CMainWndOptionsTest, AChangedLevelReachesTheStoreAndTheLogicAtItsNextSample)
{
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->Start();
    UseRealDialog();
    g_routerCaps.nat_usage = true;
    // a child of the window, so it outlives the logic
    auto* observer = new CTestPage(frame, 0, false);
    // Ties the two NAT commands to the NAT record, so this task shows whether changed levels reach
    // the logic.
    frame->GetLogic().AddTask(CPollingTask(CMD_NAT_MAX, CMD_NAT_USED, observer, 0, PROP_NAT, &frame->GetSettings()));
    last->Result(CMD_ROUTER_MAC, 1);
    last->Result(CMD_NAT_MAX, 1000);
    // 100 of 1000 is 10 %, well below the levels set later.
    last->Result(CMD_NAT_USED, 100);
    frame->GetLogic().ProcessResults();
    // Drops the commands sent so far; what is taken later was caused by the dialog alone.
    last->Take();
    const std::string file = folder.AllFiles();

    // Cancel: nothing written, nothing applied
    {
        // The block around the driver ends it, and its timer, before the next one is made;
        // otherwise both would act on the next dialog.
        CDialogDriver driver([](CPropertyDlg& dialog) {
            EXPECT_EQ(dialog.GetBookCtrl()->GetPageText(static_cast<size_t>(dialog.GetBookCtrl()->GetSelection())),
                      "General");
            for (const CPropertyDlg::CThresholdPage& t : dialog.GetThresholdPages())
                if (t.type == PROP_NAT)
                    Drag(t.levels->GetWarningSlider(), 5);
            dialog.EndModal(wxID_CANCEL);
        });
        // Returns only when the dialog has ended, so the checks after it need no wait.
        Command(ID_OPTIONS);
        EXPECT_TRUE(driver.acted);
    }
    EXPECT_EQ(folder.AllFiles(), file);
    EXPECT_TRUE(last->Take().empty());

    // OK: the NAT warning at 40 % with a reboot
    {
        CDialogDriver driver([](CPropertyDlg& dialog) {
            for (const CPropertyDlg::CThresholdPage& t : dialog.GetThresholdPages())
                if (t.type == PROP_NAT)
                {
                    Drag(t.levels->GetWarningSlider(), 40);
                    Pick(t.reactions->GetWarningList(), wxS("Reboot"));
                }
            // EndModal closes the dialog directly, without the validation that a click on OK would
            // run.
            dialog.EndModal(wxID_OK);
        });
        frame->ShowOptions(PROP_NAT);
        EXPECT_TRUE(driver.acted);
        EXPECT_FALSE(driver.timedOut);
    }
    // 0 comes from the menu command, which asks for no special page.
    EXPECT_EQ(optionPages, (std::vector<int>{0, PROP_NAT}));
    EXPECT_NE(folder.AllFiles().find("w_lvl=\"40\""), std::string::npos) << "stored and saved";
    // the optimisations were applied
    const std::vector<int> applied = CFakeLinkWorker::Codes(last->Take());
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied[0], CMD_ROUTER_MAC);

    // the next pass takes the new levels; samples at 45 % then sit in the warning zone
    last->Result(CMD_QUEUE_EMPTY);
    frame->GetLogic().ProcessResults();
    CPollingTask task;
    // Fills a copy of the task, so it must be fetched after the pass that takes over the new
    // levels.
    ASSERT_TRUE(frame->GetLogic().FindTaskByObserver(observer, task));
    EXPECT_EQ(task.m_property.m_warnLevel, 40);
    // 450 of the maximum 1000 is 45 %, above the new warning level of 40. The samples are queued
    // first and then handled in a single pass.
    for (int i = 0; i < 11; ++i)
        last->Result(CMD_NAT_USED, 450);
    frame->GetLogic().ProcessResults();
    EXPECT_TRUE(Logged("Do Reboot")) << ::testing::PrintToString(LogTexts());
}

TEST_F(CMainWndOptionsTest, AClickOnOkClosesTheDialogAndSavesItsPages)
{
    Make();
    frame->Start();
    UseRealDialog();
    CDialogDriver driver([](CPropertyDlg& dialog) {
        dialog.GetSchedulerPage()->SetRebootEnabled(true);
        wxWindow* ok = dialog.FindWindow(wxID_OK);
        // Leaves only the lambda. The dialog is then still open, and the driver cancels it after
        // its time-out.
        ASSERT_NE(ok, nullptr);
        // Runs events while it waits, so the driver's timer can fire again in here; the driver is
        // prepared for that.
        guitest::WaitFor([&] { return ok->IsShownOnScreen(); });
        wxUIActionSimulator sim;
        sim.MouseMove(ok->GetScreenRect().GetPosition() + ok->GetSize() / 2);
        guitest::ProcessEvents();
        // The click is handled by the modal loop after this function has returned. The dialog must
        // then close by itself, which the unset timedOut proves.
        sim.MouseClick();
    });
    Command(ID_OPTIONS);
    EXPECT_TRUE(driver.acted);
    EXPECT_FALSE(driver.timedOut);
    // A fresh store on the same configuration is empty until Load, so the value must come from the
    // saved data.
    CPropertyStorage again(&config, nullptr);
    again.Load();
    EXPECT_TRUE(again.GetBool("sched_reboot_enbl", false));
}

TEST_F(CMainWndOptionsTest, TheSyslogServerIsMadeAgainOnlyWhenItsPortChanged)
{
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    std::vector<int> ports;
    RecordSyslogPorts(ports);
    frame->Start();
    // Starting the window makes the first server; the tests below count from there.
    ASSERT_EQ(ports.size(), 1u);
    const int newPort = FreeUdpPort();
    int storedPort = syslogPort;
    CMainWnd::Dialogs d;
    d.options = [&](int, bool*) {
        frame->GetSettings().SetInt("sl_udp_port", storedPort);
        return optionsOk;
    };
    frame->SetDialogs(d);
    optionsOk = true;
    Command(ID_OPTIONS); // the same port
    EXPECT_EQ(ports, (std::vector<int>{syslogPort}));
    storedPort = newPort;
    optionsOk = false;
    Command(ID_OPTIONS); // cancelled
    EXPECT_EQ(ports, (std::vector<int>{syslogPort}));
    // The cancelled run left the new port in the settings. Putting the old one back makes the next
    // OK a real change from the old port to the new one.
    frame->GetSettings().SetInt("sl_udp_port", syslogPort);
    optionsOk = true;
    Command(ID_OPTIONS);
    EXPECT_EQ(ports, (std::vector<int>{syslogPort, newPort}));
    EXPECT_TRUE(frame->GetLogic().HasSyslogServer());
}

TEST_F(CMainWndOptionsTest, TheSysLogPagesPortMovesTheServerAndTheGeneralPagesLanguageRestarts)
{
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    std::vector<int> ports;
    RecordSyslogPorts(ports);
    frame->Start();
    UseRealDialog();
    ASSERT_EQ(ports.size(), 1u);
    const int newPort = FreeUdpPort();
    {
        // The port is captured by value; it is chosen before the dialog opens.
        CDialogDriver driver([newPort](CPropertyDlg& dialog) {
            dialog.GetSysLogPage()->SetPort(newPort);
            dialog.EndModal(wxID_OK);
        });
        Command(ID_OPTIONS);
        EXPECT_TRUE(driver.acted);
    }
    EXPECT_EQ(ports, (std::vector<int>{syslogPort, newPort}));
    EXPECT_TRUE(messages.empty()) << "no restart question without a language change";

    // Set before the command, as the question is asked and answered while the command is still
    // running.
    messageAnswer = wxYES;
    {
        CDialogDriver driver([](CPropertyDlg& dialog) {
            dialog.GetGeneralPage()->SetLanguage(158);
            dialog.EndModal(wxID_OK);
        });
        Command(ID_OPTIONS);
        EXPECT_TRUE(driver.acted);
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Info: You need to restart the application before\n the language change will take effect.\n"
                           "Restart Now?");
    // The restart closes the window by itself. It can't be used from here on, so the settings are
    // read through a new store.
    EXPECT_TRUE(guitest::WaitFor([this] { return !frame; }));
    EXPECT_EQ(app.restarts, 1);
    CPropertyStorage again(&config, nullptr);
    again.Load();
    EXPECT_EQ(again.GetLanguage(), 158);
    EXPECT_EQ(again.GetInt("sl_udp_port", 0), newPort);
}

TEST_F(CPropertyDlgTest, EnglishAndRussianTextsFit)
{
    wxLogNull quiet;
    // English has to come first, because the switch to Russian isn't undone within the loop.
    for (const char* language : {"en", "ru"})
    {
        if (std::string(language) == "ru")
        {
            UseRussian();
        }
        // These two cover both layouts: NAT has the repair box, and Routing has the longer list
        // with Flush in it.
        for (cPanelType type : {PROP_NAT, PROP_ROUTING})
        {
            CPropertyDlg& dialog = Make(type);
            ASSERT_TRUE(guitest::ShowAndSettle(&dialog));
            const CPropertyDlg::CThresholdPage& t = Page(type);
            if (std::string(language) == "ru")
            {
                EXPECT_EQ(dialog.GetBookCtrl()->GetPageText(static_cast<size_t>(dialog.FindPage(PROP_ROUTING))),
                          wxString::FromUTF8("Маршруты"));
                EXPECT_NE(t.reactions->GetWarningList()->GetString(0), "Nothing");
            }
            // every control whole inside the dialog, the two boxes apart
            std::vector<wxWindow*> controls = {t.levels, t.reactions, t.reactions->GetWarningList(),
                                               t.reactions->GetAlarmList()};
            if (t.repair)
            {
                controls.push_back(t.repair);
                // A control at least as wide as its best size doesn't cut off its text.
                EXPECT_GE(t.repair->GetSize().x, t.repair->GetBestSize().x) << language;
            }
            // The labels and sliders are children of the two boxes. The lists may get in twice,
            // which only repeats their check.
            for (wxWindow* w : t.levels->GetChildren())
                controls.push_back(w);
            for (wxWindow* w : t.reactions->GetChildren())
                controls.push_back(w);
            const wxRect inside = dialog.GetClientRect();
            for (wxWindow* w : controls)
            {
                // The controls have different parents, so each position is converted from the
                // screen to the dialog's client area before it is compared with it.
                const wxRect r(dialog.ScreenToClient(w->GetScreenPosition()), w->GetSize());
                EXPECT_TRUE(inside.Contains(r)) << language << " " << w->GetName().ToStdString();
                if (auto* label = dynamic_cast<wxStaticText*>(w))
                {
                    EXPECT_GE(label->GetSize().x, label->GetBestSize().x) << label->GetLabel().utf8_string();
                }
            }
            // Compared on the screen, where both rectangles have the same origin.
            EXPECT_FALSE(t.levels->GetScreenRect().Intersects(t.reactions->GetScreenRect())) << language;
            // the sliders' "100" labels whole
            for (wxSlider* slider : {t.levels->GetWarningSlider(), t.levels->GetAlarmSlider()})
                EXPECT_GE(slider->GetSize().x, slider->GetBestSize().x) << language;
            // Lets pending drawing finish before the picture is taken. The picture is for viewing
            // only and no check depends on it; the English NAT page becomes propertydlg-en-1.
            guitest::ProcessEvents();
            SaveForViewing(guitest::GrabScreen(dialog.GetScreenRect()),
                           std::string("propertydlg-") + language + "-" + std::to_string(type));
            dialog.Hide();
        }
    }
}
