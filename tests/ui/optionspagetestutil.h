#pragma once

// What the tests of the options pages share: a private settings store, the page alone in
// a frame (of the dialog's page size, or fitted to the page), picks in read-only lists as
// the user makes them, the Russian catalog on request, and the checks of how a page is
// laid out.

#include "core/configdata.h"
#include "core/propertystorage.h"
#include "peers/configfolder.h"
#include "graphtestutil.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The dialog's page area.
const wxSize kOptionsPageSize(480, 420);

// Every shown window under parent, at any depth: "a overlaps b" for siblings that
// overlap, "x cut" for one smaller than it needs, "x outside" for one that sticks out of
// its parent.
inline void CollectLayoutFaults(wxWindow* parent, std::vector<std::string>& faults)
{
    std::vector<wxWindow*> shown;
    for (wxWindow* w : parent->GetChildren())
        if (w->IsShown() && !w->IsTopLevel())
            shown.push_back(w);
    auto name = [](wxWindow* w) {
        return (w->GetClassInfo()->GetClassName() + wxString(" '") + w->GetLabel() + "' ").utf8_string() +
               std::to_string(w->GetId());
    };
    const wxRect inside(wxPoint(0, 0), parent->GetClientSize());
    for (size_t i = 0; i < shown.size(); ++i)
    {
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                faults.push_back(name(shown[i]) + " overlaps " + name(shown[j]));
        const wxSize need = shown[i]->GetEffectiveMinSize();
        const wxSize size = shown[i]->GetSize();
        if (size.x < need.x || size.y < need.y)
            faults.push_back(name(shown[i]) + " cut");
        if (!inside.Contains(shown[i]->GetRect()))
            faults.push_back(name(shown[i]) + " outside");
        CollectLayoutFaults(shown[i], faults);
    }
}

// Selects an entry of a read-only list and sends the event of a user's pick.
inline void PickEntry(wxComboBox* list, int entry)
{
    list->SetSelection(entry);
    wxCommandEvent event(wxEVT_COMBOBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(entry);
    list->GetEventHandler()->ProcessEvent(event);
}

inline std::vector<std::string> Entries(const wxComboBox* list)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        out.push_back(list->GetString(i).utf8_string());
    return out;
}

// Every label and check box shows its whole text, and no two windows of one parent
// overlap; recursively.
inline void ExpectLaidOutWithoutClipping(wxWindow* parent, const std::string& where)
{
    const wxWindowList& children = parent->GetChildren();
    for (wxWindowList::const_iterator a = children.begin(); a != children.end(); ++a)
    {
        wxWindow* w = *a;
        if (!w->IsShown())
            continue;
        const std::string name = (w->GetLabel().empty() ? w->GetName() : w->GetLabel()).utf8_string();
        if (dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxCheckBox*>(w))
        {
            EXPECT_GE(w->GetSize().x, w->GetBestSize().x) << where << ": " << name;
        }
        // inside the parent
        EXPECT_TRUE(wxRect(parent->GetClientSize()).Contains(w->GetRect())) << where << ": " << name;
        wxWindowList::const_iterator b = a;
        for (++b; b != children.end(); ++b)
            if ((*b)->IsShown())
            {
                EXPECT_FALSE(w->GetRect().Intersects((*b)->GetRect()))
                    << where << ": " << name << " and " << (*b)->GetLabel().utf8_string();
            }
        if (dynamic_cast<wxStaticBox*>(w))
            ExpectLaidOutWithoutClipping(w, where);
    }
}

inline std::vector<std::string> LayoutFaults(wxWindow* page)
{
    std::vector<std::string> faults;
    CollectLayoutFaults(page, faults);
    return faults;
}

// The fixture: m_store on a private settings file (read once, so it holds the first
// start's defaults) and MakePage<Page>() putting a new page into m_frame.
class COptionsPageTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        if (IsSkipped())
            return;
        m_store.Load();
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->Destroy();
        m_frame = nullptr;
        CGuiTest::TearDown();
        m_russian.reset();
    }
    // A new page in a new m_frame of the dialog's page size.
    template <class Page, class... Args>
    Page* MakePage(Args&&... args)
    {
        auto* page = new Page(NewFrame(), std::forward<Args>(args)...);
        PutInFrame(page);
        m_frame->SetClientSize(kOptionsPageSize);
        m_frame->Layout();
        return page;
    }
    // A new page in a new m_frame fitted to the page.
    template <class Page, class... Args>
    Page* MakeFittedPage(Args&&... args)
    {
        auto* page = new Page(NewFrame(), std::forward<Args>(args)...);
        PutInFrame(page);
        m_frame->GetSizer()->SetSizeHints(m_frame);
        return page;
    }
    // What another start of the program reads from the stored settings.
    std::unique_ptr<CPropertyStorage> Reread()
    {
        auto store = std::make_unique<CPropertyStorage>(&m_config, nullptr);
        store->Load();
        return store;
    }
    // The stored settings document as it is in the file.
    wxString Stored() const { return m_config.GetProperties(); }
    void UseRussian()
    {
        m_russian = guitest::RussianLocale();
        ASSERT_TRUE(m_russian);
    }
    void Click(wxWindow* window, const wxPoint& client)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(window->ClientToScreen(client));
        guitest::ProcessEvents();
        sim.MouseClick();
        guitest::ProcessEvents();
    }
    // A click a few pixels into the window, on its box or its text.
    void ClickStart(wxWindow* window) { Click(window, wxPoint(8, window->GetSize().y / 2)); }
    void Shot(const std::string& name)
    {
        m_frame->Update();
        guitest::ProcessEvents();
        SaveForViewing(guitest::GrabScreen(m_frame->GetScreenRect()), name);
    }

private:
    wxFrame* NewFrame()
    {
        if (m_frame)
            m_frame->Destroy();
        m_frame = new wxFrame(nullptr, wxID_ANY, wxS("Options"), wxPoint(60, 60), wxDefaultSize);
        return m_frame;
    }
    void PutInFrame(wxWindow* page)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
    }

protected:
    CFixedLocale m_locale;
    ConfigFolder m_folder;
    CConfigData m_config{m_folder.user, m_folder.machine};
    CPropertyStorage m_store{&m_config, nullptr};
    wxFrame* m_frame = nullptr;
    std::unique_ptr<wxLocale> m_russian;
};

// The fixture of a page built in SetUp in a frame fitted to it, its message boxes
// answered OK and noted in m_messages ("caption: text"); UseRussian() builds it again.
template <class Page>
class CFittedOptionsPageTest : public COptionsPageTest
{
protected:
    void SetUp() override
    {
        COptionsPageTest::SetUp();
        if (IsSkipped())
            return;
        MakePage();
    }
    void MakePage()
    {
        m_page = MakeFittedPage<Page>();
        m_page->SetMessageBox([this](const wxString& text, const wxString& caption, long) {
            m_messages.push_back((caption + wxS(": ") + text).utf8_string());
            return wxOK;
        });
    }
    void UseRussian()
    {
        COptionsPageTest::UseRussian();
        MakePage();
    }

    struct PortCase
    {
        const char* text;
        bool ok;
    };
    // OK of a dialog holding a new page (as the options dialog holds its pages), for each
    // text in the port field: accepted, or refused with the one range message.
    void ExpectPortCheckAtOK(std::initializer_list<PortCase> cases)
    {
        auto* dialog = new wxDialog(nullptr, wxID_ANY, wxS("Options"));
        dialog->SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
        auto* page = new Page(dialog);
        page->SetMessageBox([this](const wxString& text, const wxString& caption, long) {
            m_messages.push_back((caption + wxS(": ") + text).utf8_string());
            return wxOK;
        });
        page->LoadSettings(m_store);
        for (const PortCase& c : cases)
        {
            m_messages.clear();
            page->GetPortField()->ChangeValue(wxString::FromUTF8(c.text));
            EXPECT_EQ(dialog->Validate(), c.ok) << "'" << c.text << "'";
            EXPECT_EQ(m_messages, c.ok ? std::vector<std::string>{}
                                       : std::vector<std::string>{"Error: Port value out of range!"})
                << c.text;
        }
        dialog->Destroy();
    }

    Page* m_page = nullptr;
    std::vector<std::string> m_messages;
};
