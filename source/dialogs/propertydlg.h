#pragma once

#include "core/property.h"
#include "dialogs/advancedoptdlg.h"

#include <wx/propdlg.h>

#include <functional>
#include <vector>

class CGeneralOptions;
class CLevelChooser;
class CLogOptions;
class CNotifyOptions;
class CPortForwardOptions;
class CPropertyStorage;
class CReactionChooser;
class CSchedulerOptions;
class CSysLogOptions;
class wxCheckBox;
class wxHelpEvent;
class wxImageList;
class wxPanel;

// The options dialog: every user option of the settings store on ten pages in a tree
// book, filled from the store when the dialog is created and written back by SaveData
// after the user pressed OK.
class CPropertyDlg : public wxPropertySheetDialog
{
public:
    // One threshold page; its windows belong to the page.
    struct CThresholdPage
    {
        cPanelType type;
        CLevelChooser* levels;
        CReactionChooser* reactions;
        wxCheckBox* repair; // the NAT page only
    };
    typedef std::function<int(const wxString& text, const wxString& caption, long style)> MessageHook;
    typedef std::function<void(const wxString& topic)> HelpHook;

    // The page icons come from imagesDir (ending in '/'). No window yet.
    CPropertyDlg(CPropertyStorage* store, const wxString& imagesDir);
    ~CPropertyDlg() override;

    // The window and all pages, the threshold page of that type selected (any other
    // value shows the first page). False only when the window could not be made.
    bool Create(cPanelType page, const wxString& title, const wxString& name);

    // Every page that exists and loaded is written into the store (the document is not
    // saved); *restart is set when the user accepted to restart the program.
    void SaveData(bool* restart);

    // The question after a changed language; true on Yes.
    bool AskRestart();

    // A page of the table at its position (0 to 9: its place in the book and its
    // icon), filled by its LoadSettings. A load that throws leaves the page out of
    // SaveData; with a name it is logged as "Can't load <name>" and building goes on,
    // without one the exception goes on to Create. save writes the page back:
    // void(Page&, CPropertyStorage&, bool& restart); by default Page::SaveSettings.
    template <class Page>
    Page* AddOptionsPage(Page* page, const wxString& title, int position, const char* loadName = nullptr)
    {
        return AddOptionsPage(page, title, position, loadName,
                              [](Page& p, CPropertyStorage& store, bool&) { p.SaveSettings(store); });
    }
    template <class Page, class Save>
    Page* AddOptionsPage(Page* page, const wxString& title, int position, const char* loadName, Save save)
    {
        InsertPage(page, title, position, false);
        CStore* store = m_store;
        AddLoadedPage(
            position, page, [page, store] { page->LoadSettings(*store); },
            [page, save](CPropertyStorage& s, bool& restart) { save(*page, s, restart); }, loadName);
        return page;
    }

    void SetMessageHook(MessageHook hook) { m_message = std::move(hook); }
    void SetHelpHook(HelpHook hook) { m_help = std::move(hook); }
    // The router's NAT values for the General page's custom settings; set before Create.
    void SetNatValues(CAdvancedOptDlg::NatValues values) { m_natValues = std::move(values); }

    wxImageList* GetImages() const { return m_images; }
    const std::vector<CThresholdPage>& GetThresholdPages() const { return m_thresholds; }
    CGeneralOptions* GetGeneralPage() const { return m_general; }
    CSysLogOptions* GetSysLogPage() const { return m_sysLog; }
    CNotifyOptions* GetNotifyPage() const { return m_notify; }
    CSchedulerOptions* GetSchedulerPage() const { return m_scheduler; }
    CLogOptions* GetLogPage() const { return m_log; }
    CPortForwardOptions* GetPortForwardPage() const { return m_portForward; }
    // The table position of the book's page at an index; -1 past the end.
    int GetPagePosition(size_t index) const;
    // The book's index of a table position; wxNOT_FOUND when that page is missing.
    int FindPage(int position) const;
    bool IsPageLoaded(const wxWindow* page) const;

    static const char* const kIconFiles[10];
    static const int kIconIndex[10];

private:
    typedef CPropertyStorage CStore;
    struct COptionsPage
    {
        int position;
        wxWindow* page;
        bool loaded;
        std::function<void(CPropertyStorage&, bool&)> save;
    };

    void InsertPage(wxWindow* page, const wxString& title, int position, bool select);
    void AddLoadedPage(int position, wxWindow* page, const std::function<void()>& load,
                       std::function<void(CPropertyStorage&, bool&)> save, const char* loadName);
    void FillPage(wxPanel* panel, cPanelType type, bool repair);
    void OnHelp(wxHelpEvent& event);
    void OnHelpButton(wxCommandEvent& event);

    wxImageList* m_images;
    CPropertyStorage* m_store;
    std::vector<CThresholdPage> m_thresholds;
    CGeneralOptions* m_general = nullptr;
    CSysLogOptions* m_sysLog = nullptr;
    CNotifyOptions* m_notify = nullptr;
    CSchedulerOptions* m_scheduler = nullptr;
    CLogOptions* m_log = nullptr;
    CPortForwardOptions* m_portForward = nullptr;
    CAdvancedOptDlg::NatValues m_natValues;
    std::vector<COptionsPage> m_pages;
    std::vector<int> m_positions; // of the book's pages, in book order
    MessageHook m_message;
    HelpHook m_help;
};
