#pragma once

#include "logic/iguibind.h"
#include "pages/portforwardrows.h"
#include "ui/itabedpageui.h"
#include "ui/listcolumn.h"
#include "ui/searchimpl.h"

#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

#include <functional>
#include <vector>

class CGUILogic;
class CPortForwardRuleEditDlg;
class CPropertyStorage;
class CSearchPanel;
class wxCheckBox;
class wxListEvent;
class wxMenu;
template <class T>
class CLogCtrl;

// The "Port Forwarding" page: the rules the monitoring logic applies to the router, the
// user's own and those made for programs listening on this PC. It adds, edits, removes
// and switches rules, switches automatic forwarding, opens the web test of a port and
// puts the program of a rule on the allow or block list. Every change goes to the
// logic, which gives its rules back through the page's task.
class CPortForwardTab : public wxPanel, public CSearchImpl<CPortForwardTab>, public IGUIBind, public ITabedPageUI
{
public:
    enum
    {
        ID_LIST = 8200,
        ID_ADD = 8201,
        ID_EDIT = 8202,
        ID_REMOVE = 8203,
        ID_AUTO = 8204,
        ID_ENABLE = 8210,
        ID_TEST = 8211,
        ID_ALLOW_PROGRAM = 8214,
        ID_BLOCK_PROGRAM = 8215
    };

    // What the page opens; tests answer it.
    struct Dialogs
    {
        // Runs the rule dialog modally and gives its return code.
        std::function<int(CPortForwardRuleEditDlg& dialog)> rule;
        std::function<int(const wxString& text, const wxString& caption, long style)> message;
        // Pops the menu up at a point of the page.
        std::function<void(wxMenu& menu, const wxPoint& position)> popupMenu;
        // Opens a web address; false when nothing could.
        std::function<bool(const wxString& address)> open;
    };

    CPortForwardTab(wxWindow* parent, CGUILogic& logic, CPropertyStorage& storage, const wxString& imagesDir);

    // A hook left empty keeps the page's own dialog (and opens no address).
    void SetDialogs(const Dialogs& dialogs);

    // CLogCtrl<CPortForwardTab>
    wxString GetItemText(long row, long column) const;
    virtual int GetItemImage(long, int) const { return -1; }
    int GetItemColumnImage(long row, long column) const;
    size_t GetVisibleRowCount() const { return m_rows.GetVisibleCount(); }

    // ISearchProvider
    void GetColumns(const CListColumn*& columns, int& count) const override;
    int GetFilterSetId() const override { return 4; }
    void ApplyFilter() override { RefreshRules(); }
    bool HasFilter() const override { return true; }

    // IGUIBind
    void OnValue(unsigned) override { UpdateFromLogic(); }
    void OnReset() override;

    // ITabedPageUI
    int GetHelpTopic() override { return 5; }

    // The commands of the buttons and the program menu, on the selected rows.
    void AddRule();
    void EditRule();
    void RemoveRules();
    void ToggleRules();
    void TestPorts();
    void AddProgramsToList(bool allow);
    void SetAutomatic(bool on);
    // The program menu of a right click.
    void ShowProgramMenu();
    // Sorts by the column as a header click does.
    void ClickColumn(int column);

    // The rule check with its message to the user.
    bool CheckRule(const CPortForwardRule& rule, bool nameTest);
    // The rules again from the logic.
    void UpdateFromLogic();
    // Filters, sorts and shows the rules again.
    void RefreshRules();

    const CPortForwardRows& GetRows() const { return m_rows; }
    CLogCtrl<CPortForwardTab>* GetList() const { return m_list; }
    CSearchPanel* GetSearchPanel() const { return m_searchPanel; }
    wxCheckBox* GetAutoBox() const { return m_auto; }
    int GetImageCount() const { return m_images.GetImageCount(); }
    // The visible rows selected, in row order.
    std::vector<long> SelectedRows() const;

private:
    int RunDialog(CPortForwardRuleEditDlg& dialog);
    int Message(const wxString& text, const wxString& caption, long style);
    bool RowAttr(long row, wxItemAttr& attr) const;

    void OnColumnClick(wxListEvent& event);
    void OnUpdateSelected(wxUpdateUIEvent& event);
    void OnUpdateEnable(wxUpdateUIEvent& event);
    void OnUpdateTest(wxUpdateUIEvent& event);

    CGUILogic& m_logic;
    CPropertyStorage& m_storage;
    CSearchPanel* m_searchPanel = nullptr;
    CLogCtrl<CPortForwardTab>* m_list = nullptr;
    wxCheckBox* m_auto = nullptr;
    CPortForwardRows m_rows;
    wxItemAttr m_removeAttr;
    wxImageList m_images;
    Dialogs m_dialogs;
};
