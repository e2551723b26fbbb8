/*
 * Shows the port-forwarding rules in a filtered, sortable list and passes the user's changes to
 * the logic. The page works on its own copy of the rules: adding, editing and removing change that
 * copy, hand the whole set to the logic and refresh the list. Switching rules on or off goes the
 * other way, with the logic changing them and the page reading them back. Row numbers count in the
 * visible copy and hold only until the next refresh or sort. Dialogs, messages, menus and web
 * pages go through replaceable functions.
 */
#include "pages/portforwardtab.h"

#include "core/propertystorage.h"
#include "logic/guilogic.h"
#include "pages/portforwardruleeditdlg.h"
#include "pages/smallicons.h"
#include "ui/logctrl.h"
#include "ui/pagechangekeys.h"
#include "ui/searchpanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <algorithm>

CPortForwardTab::CPortForwardTab(wxWindow* parent, CGUILogic& logic, CPropertyStorage& storage,
                                 const wxString& imagesDir)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel")),
      CSearchImpl<CPortForwardTab>(this), m_logic(logic), m_storage(storage), m_images(16, 16, true)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    m_searchPanel = new CSearchPanel(this, this, &storage);
    top->Add(m_searchPanel, 0, wxEXPAND | wxALL, 5);
    m_list = new CLogCtrl<CPortForwardTab>(this, ID_LIST, wxDefaultSize);
    SetList(m_list, ID_LIST);
    for (const CListColumn& column : CPortForwardRows::kColumns)
        m_list->InsertColumn(column.m_position, wxGetTranslation(column.m_title), wxLIST_FORMAT_LEFT, 100);
    m_list->SetColumnWidth(0, 150);
    top->Add(m_list, 1, wxEXPAND | wxALL, 5);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto button = [this, buttons](int id, const wxString& label) {
        buttons->Add(new wxButton(this, id, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0, wxALL, 5);
    };
    button(ID_ADD, _("Add"));
    button(ID_EDIT, _("Edit"));
    button(ID_REMOVE, _("Remove"));
    buttons->AddSpacer(10);
    // (as wide as its longer label)
    wxButton* enable = new wxButton(this, ID_ENABLE, _("Disable"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    // OnUpdateEnable switches this label later. Both texts are measured now, in the current
    // translation, and the larger width becomes the minimum, so the button does not cut its text
    // or push its neighbours.
    enable->SetMinSize(enable->GetBestSize());
    enable->SetLabel(_("Enable"));
    enable->SetMinSize(wxSize(std::max(enable->GetMinSize().x, enable->GetBestSize().x), -1));
    buttons->Add(enable, 0, wxALL, 5);
    buttons->AddSpacer(10);
    button(ID_TEST, _("Test Port Forwarding"));
    buttons->AddStretchSpacer();
    m_auto = new wxCheckBox(this, ID_AUTO, _("Automatic TCP Port Forwarding"));
    buttons->Add(m_auto, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(buttons, 0, wxEXPAND);
    SetSizer(top);

    // The order has to match the picture numbers of CPortForwardRows: red 0 for disabled, yellow 1
    // for pending, green 2 for enabled.
    AddSmallIcons(m_images, imagesDir, {"red_led.png", "yellow_led.png", "green_led.png"});
    // SetImageList does not take ownership; the images remain the page's member.
    m_list->SetImageList(&m_images, wxIMAGE_LIST_SMALL);
    m_list->SetImageList(&m_images, wxIMAGE_LIST_STATE);
    m_removeAttr.SetBackgroundColour(wxColour(255, 0, 0));
    m_list->SetRowAttrHook([this](long row, wxItemAttr& attr) { return RowAttr(row, attr); });
    m_list->SetRowMenuHook([this](long) { ShowProgramMenu(); });
    m_list->Bind(wxEVT_LIST_COL_CLICK, &CPortForwardTab::OnColumnClick, this);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddRule(); }, ID_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditRule(); }, ID_EDIT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveRules(); }, ID_REMOVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleRules(); }, ID_ENABLE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { TestPorts(); }, ID_TEST);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { SetAutomatic(event.IsChecked()); }, ID_AUTO);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { AddProgramsToList(true); }, ID_ALLOW_PROGRAM);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { AddProgramsToList(false); }, ID_BLOCK_PROGRAM);
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); }, ID_ADD);
    Bind(wxEVT_UPDATE_UI, &CPortForwardTab::OnUpdateSelected, this, ID_EDIT);
    Bind(wxEVT_UPDATE_UI, &CPortForwardTab::OnUpdateSelected, this, ID_REMOVE);
    Bind(wxEVT_UPDATE_UI, &CPortForwardTab::OnUpdateEnable, this, ID_ENABLE);
    Bind(wxEVT_UPDATE_UI, &CPortForwardTab::OnUpdateTest, this, ID_TEST);
    PassPageChangeKeysToParent(this);

    // Only the message box and the menu get a default here. Without a rule function RunDialog
    // shows the dialog itself, and without an open function TestPorts opens nothing.
    m_dialogs.message = [this](const wxString& text, const wxString& caption, long style) {
        return wxMessageBox(text, caption, style, this);
    };
    m_dialogs.popupMenu = [this](wxMenu& menu, const wxPoint& position) { PopupMenu(&menu, position); };
    // the rules the logic has already
    UpdateFromLogic();
}

// Takes over only the functions that are set, so a caller can replace one and leave the others as
// they are.
void CPortForwardTab::SetDialogs(const Dialogs& dialogs)
{
    if (dialogs.rule)
        m_dialogs.rule = dialogs.rule;
    if (dialogs.message)
        m_dialogs.message = dialogs.message;
    if (dialogs.popupMenu)
        m_dialogs.popupMenu = dialogs.popupMenu;
    if (dialogs.open)
        m_dialogs.open = dialogs.open;
}

wxString CPortForwardTab::GetItemText(long row, long column) const
{
    // A row past the visible rules gives null and so an empty text, which covers a row number that
    // is out of date.
    const CPortForwardRule* rule = m_rows.GetVisible(row);
    return rule ? CPortForwardRows::CellText(*rule, static_cast<int>(column)) : wxString();
}

int CPortForwardTab::GetItemColumnImage(long row, long column) const
{
    const CPortForwardRule* rule = m_rows.GetVisible(row);
    if (!rule || column != 0)
        return -1;
    const int image = CPortForwardRows::StatusImage(*rule);
    // Guards against an image list with fewer pictures than expected: with two loaded, an enabled
    // rule asks for picture 2 and gets none instead of a bad index.
    return image < m_images.GetImageCount() ? image : -1;
}

void CPortForwardTab::GetColumns(const CListColumn*& columns, int& count) const
{
    columns = CPortForwardRows::kColumns;
    count = CPortForwardRows::COLUMNS;
}

// Filters the page's copy again without asking the logic for its rules.
void CPortForwardTab::OnReset()
{
    RefreshRules();
    m_list->Refresh(true);
}

bool CPortForwardTab::RowAttr(long row, wxItemAttr& attr) const
{
    const CPortForwardRule* rule = m_rows.GetVisible(row);
    // Only an automatic rule marked for removal is coloured; for other rows the attribute is left
    // untouched.
    if (!rule || !rule->m_automatic || !rule->m_remove)
        return false;
    attr = m_removeAttr;
    return true;
}

// Replaces the page's copy with the logic's rules, so a change not yet handed to the logic would
// be lost. Setting the check box from code sends no check box event, so SetAutomatic does not run
// and nothing is saved.
void CPortForwardTab::UpdateFromLogic()
{
    m_auto->SetValue(m_logic.GetAutoPortForward());
    m_rows.Assign(m_logic.GetPortForwardRules());
    RefreshRules();
}

void CPortForwardTab::RefreshRules()
{
    try
    {
        // The remembered search hit is dropped before filtering, because the rows may move or
        // vanish.
        ClearHit();
        m_searchPanel->SetLastHit(-1);
        m_rows.Filter(
            [this](const CListColumn& column, const wxString& cell) { return m_searchPanel->FilterAccepts(column, cell); });
        // Has to follow Filter, which decides how many rows there are.
        m_list->UpdateItemCount();
    }
    catch (...)
    {
    }
}

std::vector<long> CPortForwardTab::SelectedRows() const
{
    // Each search continues after the item found last, and -1 starts it at the top. Rows without a
    // visible rule are left out, so callers may use GetVisible on the result without a null test,
    // as long as they do not change the rows in between.
    std::vector<long> rows;
    for (long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = m_list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        if (m_rows.GetVisible(item))
            rows.push_back(item);
    return rows;
}

int CPortForwardTab::RunDialog(CPortForwardRuleEditDlg& dialog)
{
    return m_dialogs.rule ? m_dialogs.rule(dialog) : dialog.ShowModal();
}

int CPortForwardTab::Message(const wxString& text, const wxString& caption, long style)
{
    return m_dialogs.message ? m_dialogs.message(text, caption, style) : wxOK;
}

// Tells the user why a rule is refused. The add and edit loops then show the same dialog again.
bool CPortForwardTab::CheckRule(const CPortForwardRule& rule, bool nameTest)
{
    const wxString why = m_rows.Collision(rule, nameTest);
    if (why.empty())
        return true;
    Message(why, _("Error"), wxOK | wxICON_EXCLAMATION);
    return false;
}

void CPortForwardTab::AddRule()
{
    CPortForwardRule rule;
    rule.m_ip = m_logic.GetLocalAddress();
    // The dialog keeps references to this list and to the rule, so both are declared before it and
    // outlive it.
    const std::vector<CPortForwardRule> all = m_rows.GetAll();
    CPortForwardRuleEditDlg dialog(this, rule, all, true);
    // The dialog object lives through all attempts, so after a collision the user finds the
    // earlier entries again. Cancelling leaves the page's rules and the logic untouched, because
    // the new rule joins them only after the loop.
    for (;;)
    {
        if (RunDialog(dialog) != wxID_OK)
            return;
        dialog.TransferToRule();
        if (CheckRule(rule, true))
            break;
    }
    m_rows.Append(rule);
    m_logic.SetPortForwardRules(m_rows.GetAll());
    RefreshRules();
}

void CPortForwardTab::EditRule()
{
    const std::vector<long> rows = SelectedRows();
    if (rows.empty())
        return;
    // Only the first selected rule is edited. It is a copy, so the list does not change while the
    // dialog is open or when it is cancelled.
    CPortForwardRule rule = *m_rows.GetVisible(rows.front());
    const std::vector<CPortForwardRule> all = m_rows.GetAll();
    CPortForwardRuleEditDlg dialog(this, rule, all, false);
    for (;;)
    {
        if (RunDialog(dialog) != wxID_OK)
            return;
        dialog.TransferToRule();
        // No name test here: the rule keeps its name and would otherwise collide with its own
        // stored copy.
        if (CheckRule(rule, false))
            break;
    }
    m_rows.Replace(rule);
    m_logic.SetPortForwardRules(m_rows.GetAll());
    RefreshRules();
}

void CPortForwardTab::RemoveRules()
{
    // Names are collected before anything is erased, since the first Erase leaves no visible rule
    // and GetVisible would then give null for the remaining rows.
    std::vector<wxString> names;
    for (long row : SelectedRows())
        names.push_back(m_rows.GetVisible(row)->m_name);
    for (const wxString& name : names)
        m_rows.Erase(name);
    m_logic.SetPortForwardRules(m_rows.GetAll());
    RefreshRules();
    m_list->Refresh(true);
}

void CPortForwardTab::ToggleRules()
{
    std::vector<wxString> names;
    for (long row : SelectedRows())
        names.push_back(m_rows.GetVisible(row)->m_name);
    // The logic does the switching, by name. UpdateFromLogic then fetches the result, so the page
    // shows the logic's state and not a guess, and the forwarding is applied last.
    for (const wxString& name : names)
        m_logic.ToggleRuleEnabled(name);
    UpdateFromLogic();
    m_logic.ApplyPortForwarding();
}

void CPortForwardTab::TestPorts()
{
    // Opens one page per selected rule and tests only its first port: a range of 5000 to 5010 asks
    // for port 5000.
    for (long row : SelectedRows())
        if (m_dialogs.open)
            m_dialogs.open(CPortForwardRows::TestAddress(m_rows.GetVisible(row)->m_firstPort));
}

void CPortForwardTab::ShowProgramMenu()
{
    // The menu is local and gone when this method returns. The default PopupMenu blocks until the
    // menu is closed, and a replacement must not keep the reference either. The chosen item
    // arrives as a menu event, which the constructor binds to AddProgramsToList.
    wxMenu menu;
    menu.Append(ID_ALLOW_PROGRAM, _("Add program to Allow list"));
    menu.Append(ID_BLOCK_PROGRAM, _("Add program to Block list"));
    if (m_dialogs.popupMenu)
        m_dialogs.popupMenu(menu, ScreenToClient(wxGetMousePosition()));
}

void CPortForwardTab::AddProgramsToList(bool allow)
{
    const char* key = allow ? "pf_allow" : "pf_block";
    std::vector<wxString> programs;
    for (long row : SelectedRows())
        programs.push_back(m_rows.GetVisible(row)->m_program);
    // A storage failure ends the loop, but programs saved before it stay in the list, and the
    // rules still go to the logic below.
    try
    {
        for (const wxString& program : programs)
        {
            // The list is read and written for each program, so each step builds on the one
            // before.
            CPropertyStorage::TextList list = m_storage.GetList(key);
            list.push_back(CPortForwardRows::ListItem(program));
            m_storage.SetList(key, list);
        }
    }
    catch (...)
    {
    }
    // the logic judges the automatic rules again by the lists
    m_logic.SetPortForwardRules(m_rows.GetAll());
}

void CPortForwardTab::SetAutomatic(bool on)
{
    // The choice is stored as well as passed on; the logic is told before the forwarding is
    // applied so that the new mode counts.
    m_storage.SetBool("pf_auto", on);
    m_logic.SetAutoPortForward(on);
    m_logic.ApplyPortForwarding();
}

void CPortForwardTab::ClickColumn(int column)
{
    // Sorts the visible copy in place. The filter need not run again, since the same rules stay
    // visible.
    m_rows.ClickColumn(column);
    m_list->UpdateItemCount();
}

void CPortForwardTab::OnColumnClick(wxListEvent& event)
{
    ClickColumn(event.GetColumn());
}

void CPortForwardTab::OnUpdateSelected(wxUpdateUIEvent& event)
{
    event.Enable(m_list->GetSelectedItemCount() > 0);
}

void CPortForwardTab::OnUpdateEnable(wxUpdateUIEvent& event)
{
    const std::vector<long> rows = SelectedRows();
    if (rows.empty())
    {
        event.Enable(false);
        return;
    }
    event.Enable(true);
    // With several rules selected, the label follows the first one.
    event.SetText(m_rows.GetVisible(rows.front())->m_enabled ? _("Disable") : _("Enable"));
}

void CPortForwardTab::OnUpdateTest(wxUpdateUIEvent& event)
{
    const std::vector<long> rows = SelectedRows();
    bool enable = !rows.empty();
    for (long row : rows)
        enable = enable && m_rows.GetVisible(row)->m_proto != CPortForwardRule::PROTO_UDP;
    event.Enable(enable);
}
