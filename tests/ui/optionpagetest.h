#pragma once

// What the tests of the options pages share: a private settings store, a frame holding
// the page, picks in read-only lists as the user makes them, and the layout checks for
// the English and Russian pictures.

#include "core/configdata.h"
#include "core/propertystorage.h"
#include "peers/configfolder.h"
#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

template <typename Page>
class COptionPageTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        if (IsSkipped())
            return;
        m_store.Load();
        MakePage();
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->Destroy();
        CGuiTest::TearDown();
    }
    void MakePage()
    {
        if (m_frame)
            m_frame->Destroy();
        m_frame = new wxFrame(nullptr, wxID_ANY, wxS("Options"), wxPoint(60, 60), wxDefaultSize);
        m_page = new Page(m_frame);
        m_page->SetMessageBox([this](const wxString& text, const wxString& caption, long) {
            m_messages.push_back((caption + wxS(": ") + text).utf8_string());
            return wxOK;
        });
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_page, 1, wxEXPAND);
        m_frame->SetSizerAndFit(sizer);
    }
    // What the next start of the program reads from the settings file.
    std::unique_ptr<CPropertyStorage> Reread()
    {
        auto store = std::make_unique<CPropertyStorage>(&m_config, nullptr);
        store->Load();
        return store;
    }
    // The page shown in Russian from here on (the catalog of the build folder).
    void UseRussian()
    {
        wxLogNull quiet;
        m_russian = std::make_unique<wxLocale>();
        m_russian->Init(wxLANGUAGE_RUSSIAN, wxLOCALE_DONT_LOAD_DEFAULT);
        wxLocale::AddCatalogLookupPathPrefix(wxS(VELMORA_BUILD_DIR "/i18n"));
        ASSERT_TRUE(m_russian->AddCatalog(wxS("velmora")));
        MakePage();
    }
    void SavePicture(const std::string& name)
    {
        const char* dir = std::getenv("VELMORA_UI_SHOTS");
        if (dir && *dir)
        {
            EXPECT_TRUE(guitest::SaveScaledPng(guitest::GrabScreen(m_frame->GetScreenRect()), 1,
                                               std::string(dir) + "/" + name + ".png"));
        }
    }

    ConfigFolder m_folder;
    CConfigData m_config{m_folder.user, m_folder.machine};
    CPropertyStorage m_store{&m_config, nullptr};
    wxFrame* m_frame = nullptr;
    Page* m_page = nullptr;
    std::vector<std::string> m_messages;
    std::unique_ptr<wxLocale> m_russian;
};
