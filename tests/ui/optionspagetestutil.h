#pragma once

// What the tests of the options pages share: a private settings store, the page alone in
// a frame of the dialog's page size, the Russian catalog on request, and the checks of
// how a page is laid out.

#include "core/configdata.h"
#include "core/propertystorage.h"
#include "peers/configfolder.h"
#include "graphtestutil.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>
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
    template <class Page>
    Page* MakePage()
    {
        if (m_frame)
            m_frame->Destroy();
        m_frame = new wxFrame(nullptr, wxID_ANY, wxS("Options"), wxPoint(60, 60), wxDefaultSize);
        auto* page = new Page(m_frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_frame->SetClientSize(kOptionsPageSize);
        m_frame->Layout();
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
        wxLogNull quiet;
        m_russian = std::make_unique<wxLocale>();
        m_russian->Init(wxLANGUAGE_RUSSIAN, wxLOCALE_DONT_LOAD_DEFAULT);
        wxLocale::AddCatalogLookupPathPrefix(wxS(VELMORA_BUILD_DIR "/i18n"));
        ASSERT_TRUE(m_russian->AddCatalog(wxS("velmora")));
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

    CFixedLocale m_locale;
    ConfigFolder m_folder;
    CConfigData m_config{m_folder.user, m_folder.machine};
    CPropertyStorage m_store{&m_config, nullptr};
    wxFrame* m_frame = nullptr;
    std::unique_ptr<wxLocale> m_russian;
};
