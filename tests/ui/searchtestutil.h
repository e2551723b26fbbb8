/*
 * SetUp opens an empty frame, and MakePage fills it with a list page and routes the three dialogs
 * of the page's search panel back into the fixture. Messages and prompts then show no window:
 * their text lands in messages or prompts, and a prompt's answer comes from the queue answers.
 * Tests therefore queue answers, and set runDialog for the filter dialog, before the click that
 * needs them, and read the outcome from those records, Shown() and StoredFilters(). Unless
 * MakePage is given another storage, the page works on the same store that StoreFilters writes.
 */
#pragma once

// A frame with the test list page on a private settings store whose built-in filters
// stand in for the monitoring logic's, and the search bar's dialogs answered.

#include "listtestpage.h"

#include "core/builtinfilters.h"
#include "core/configdata.h"
#include "core/propertystorage.h"
#include "peers/configfolder.h"
#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <deque>
#include <string>
#include <vector>

class CTestBuiltIns : public IBuiltInFilters
{
public:
    // Sets 1 and 2 append one filter each to the caller's list; other set numbers return early and
    // leave it as it was.
    void AddBuiltInFilters(int set, std::vector<CFilter>& filters) override
    {
        CFilter f;
        f.m_builtIn = true;
        if (set == 1)
        {
            f.m_name = "From My PC";
            // The anchors limit the pattern to the two whole addresses; a search without them
            // would also accept 110.0.0.70.
            f.m_rules.emplace_back(1, CFilterRule::RULE_REGEXP, "^(10\\.0\\.0\\.7|192\\.168\\.1\\.20)$");
        }
        else if (set == 2)
        {
            f.m_name = "From Router";
            f.m_rules.emplace_back(1, CFilterRule::RULE_EQUAL, "192.168.1.1");
        }
        else
            return;
        filters.push_back(f);
    }
};

class CSearchTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // here. The frame then stays null, which TearDown allows for.
        if (IsSkipped())
            return;
        frame = new wxFrame(nullptr, wxID_ANY, "search", wxPoint(30, 30), wxSize(760, 460));
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        CGuiTest::TearDown();
    }

    CTestListPage* MakePage(const std::vector<CTestRow>& rows, CTestListPage::Options options = {},
                            CPropertyStorage* storage = nullptr)
    {
        page = new CTestListPage(frame, storage ? storage : &store, options);
        CSearchPanel::Dialogs d;
        d.message = [this](const wxString& text, const wxString& caption, long style) {
            messages.push_back((caption + ": " + text).ToStdString());
            styles.push_back(style);
            return wxOK;
        };
        d.prompt = [this](const wxString& message, const wxString& caption) {
            prompts.push_back((caption + ": " + message).ToStdString());
            // An empty string is also what wxGetTextFromUser returns on cancel, so a prompt
            // without a queued answer acts like a cancelled one.
            if (answers.empty())
                return wxString();
            const wxString a = answers.front();
            answers.pop_front();
            return a;
        };
        // the dialog's own modal loop unless a test answers it
        d.filterManager = [this](CFilterManager& dialog) { return runDialog ? runDialog(dialog) : dialog.ShowModal(); };
        page->GetSearchPanel()->SetDialogs(d);
        page->SetRows(rows);
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        return page;
    }

    template <class W>
    W* Control(int id, wxWindow* parent = nullptr) const
    {
        // The result is null both when no window has the id and when it is of another class than
        // W.
        return dynamic_cast<W*>(wxWindow::FindWindowById(id, parent ? parent : page));
    }
    static void Click(wxWindow* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }
    // Selects a combo entry as the user does: the selection, then its event.
    static void Choose(wxComboBox* combo, const wxString& text)
    {
        const int item = combo->FindString(text, true);
        ASSERT_NE(item, wxNOT_FOUND) << text;
        // SetSelection sends no event in wx, so the handlers would not run without the one built
        // below.
        combo->SetSelection(item);
        wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
        event.SetEventObject(combo);
        event.SetInt(item);
        event.SetString(text);
        combo->GetEventHandler()->ProcessEvent(event);
    }
    static std::vector<std::string> Entries(const wxComboBox* combo)
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < combo->GetCount(); ++i)
            out.push_back(combo->GetString(i).ToStdString());
        return out;
    }
    // The page's visible rows: one cell of each.
    std::vector<std::string> Shown(int column = 1) const
    {
        std::vector<std::string> out;
        for (long r = 0; r < page->GetList()->GetItemCount(); ++r)
            out.push_back(page->GetItemText(r, column).ToStdString());
        return out;
    }
    void StoreFilters(int set, const std::vector<CFilter>& filters) { store.SaveFilters(set, filters); }
    // Reads through a fresh storage over the same config, so the result shows what was written
    // there and not what store holds in memory.
    std::vector<CFilter> StoredFilters(int set) { return CPropertyStorage(&config, &builtIns).LoadFilters(set); }
    static std::vector<std::string> Names(const std::vector<CFilter>& filters)
    {
        std::vector<std::string> out;
        for (const CFilter& f : filters)
            out.push_back(f.m_name.ToStdString());
        return out;
    }

    // The order matters: config takes its paths from folder, and store points to config and
    // builtIns, so it must be built after them and destroyed first.
    ConfigFolder folder;
    CConfigData config{folder.user, folder.machine};
    CTestBuiltIns builtIns;
    CPropertyStorage store{&config, &builtIns};
    wxFrame* frame = nullptr;
    CTestListPage* page = nullptr;
    std::vector<std::string> messages;
    std::vector<long> styles;
    std::vector<std::string> prompts;
    std::deque<wxString> answers;
    std::function<int(CFilterManager&)> runDialog;
};

inline CFilter MakeFilter(const wxString& name, std::vector<CFilterRule> rules, bool active = false)
{
    CFilter f;
    f.m_name = name;
    f.m_rules = std::move(rules);
    f.m_active = active;
    return f;
}
