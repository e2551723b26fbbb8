/*
 * Runs the search and filter bar of a list page. Searching goes through the provider's Find();
 * m_lastHit remembers the row where Next goes on, and Next is enabled only while there is such a
 * hit. Filtering keeps three things in step: the list m_filters, the combo's selection and
 * m_matcher. The selection decides, SelectMatcher() carries it to the matcher, the provider's
 * ApplyFilter() then updates the page, and MarkActiveFilter() writes the choice back into the
 * list. The storage keeps the filters under the provider's filter set id.
 */
#include "ui/searchpanel.h"

#include "core/propertystorage.h"
#include "core/rtexception.h"
#include "core/searchmatcher.h"
#include "ui/filtermanager.h"
#include "ui/isearchprovider.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <cstdint>
#include <exception>

wxBEGIN_EVENT_TABLE(CSearchPanel, wxPanel)
    EVT_TEXT(CSearchPanel::ID_SEARCH_TEXT, CSearchPanel::OnSearchChanged)
    EVT_COMBOBOX(CSearchPanel::ID_SEARCH_COLUMN, CSearchPanel::OnSearchChanged)
    EVT_BUTTON(CSearchPanel::ID_SEARCH, CSearchPanel::OnSearch)
    EVT_BUTTON(CSearchPanel::ID_SEARCH_NEXT, CSearchPanel::OnNext)
    EVT_BUTTON(CSearchPanel::ID_SEARCH_CLEAR, CSearchPanel::OnClear)
    EVT_BUTTON(CSearchPanel::ID_FILTER, CSearchPanel::OnFilterButton)
    EVT_COMBOBOX(CSearchPanel::ID_FILTER_SELECT, CSearchPanel::OnFilterSelected)
wxEND_EVENT_TABLE()

namespace
{
// Keeps the number in the client data pointer itself: nothing is allocated, so nothing has to be
// freed when the combo is cleared. ValueOf() reads it back.
void* Value(int value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

int ValueOf(const wxComboBox* combo, int item)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(combo->GetClientData(static_cast<unsigned>(item))));
}
} // namespace

CSearchPanel::CSearchPanel(wxWindow* parent, ISearchProvider* provider, CPropertyStorage* storage)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, wxS("panel")),
      m_provider(provider), m_storage(storage)
{
    m_dialogs.message = [this](const wxString& text, const wxString& caption, long style) {
        return wxMessageBox(text, caption, style, this);
    };
    // Gets a dialog that is already built, so a replacement set through SetDialogs() can return a
    // result without showing it.
    m_dialogs.filterManager = [](CFilterManager& dialog) { return dialog.ShowModal(); };

    const int item = wxALIGN_CENTER_VERTICAL | wxLEFT;
    // Groups of controls that go on to the next line where the page is too narrow for
    // them (a long column title or translation); the filter group ends at the right.
    wxWrapSizer* top = new wxWrapSizer(wxHORIZONTAL, wxREMOVE_LEADING_SPACES);
    // The right-hand group takes the rest of its line (proportion 1), and the stretch spacer in
    // front pushes its controls to the end.
    auto group = [&](std::initializer_list<wxWindow*> windows, bool right = false) {
        wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
        if (right)
            sizer->AddStretchSpacer();
        for (wxWindow* w : windows)
            sizer->Add(w, 0, item, 5);
        if (right)
            sizer->AddSpacer(5);
        top->Add(sizer, right ? 1 : 0, wxALL | wxEXPAND, 5);
    };
    m_find = new wxComboBox(this, ID_SEARCH_TEXT, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                            wxCB_DROPDOWN);
    group({new wxStaticText(this, wxID_ANY, _("Find:")), m_find});
    m_column = new wxComboBox(this, ID_SEARCH_COLUMN, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                              wxCB_READONLY | wxCB_DROPDOWN);
    group({new wxStaticText(this, wxID_ANY, _("in:")), m_column});
    m_search = new wxButton(this, ID_SEARCH, _("Search"), wxDefaultPosition, wxDefaultSize,
                            wxBU_EXACTFIT | wxBORDER_NONE);
    m_next = new wxButton(this, ID_SEARCH_NEXT, _("Next"), wxDefaultPosition, wxDefaultSize,
                          wxBU_EXACTFIT | wxBORDER_NONE);
    m_clear = new wxButton(this, ID_SEARCH_CLEAR, _("Clear"), wxDefaultPosition, wxDefaultSize,
                           wxBU_EXACTFIT | wxBORDER_NONE);
    m_next->Disable();
    m_clear->Disable();
    group({m_search, m_next, m_clear});

    // Without a provider that filters neither control is made, which is why later methods test
    // m_filterCombo.
    const bool filters = m_provider && m_provider->HasFilter();
    if (filters)
    {
        m_filterButton = new wxButton(this, ID_FILTER, _("Filter"));
        m_filterCombo = new wxComboBox(this, ID_FILTER_SELECT, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                       nullptr, wxCB_READONLY | wxCB_DROPDOWN);
        group({m_filterButton, m_filterCombo}, true);
    }
    SetSizer(top);

    FillColumnCombo();
    if (filters)
        LoadFilterList();
}

// Replaces only the members that are set, so a caller can swap one dialog and keep the others. The
// message function goes to this panel and to the filter manager, the prompt to the manager alone.
void CSearchPanel::SetDialogs(const Dialogs& dialogs)
{
    if (dialogs.message)
        m_dialogs.message = m_managerDialogs.message = dialogs.message;
    if (dialogs.prompt)
        m_managerDialogs.prompt = dialogs.prompt;
    if (dialogs.filterManager)
        m_dialogs.filterManager = dialogs.filterManager;
}

void CSearchPanel::FillColumnCombo()
{
    m_column->Clear();
    m_column->Append(_("All"), Value(CSearchMatcher::ALL_COLUMNS));
    const CListColumn* columns = nullptr;
    int count = 0;
    if (m_provider)
        m_provider->GetColumns(columns, count);
    // Each item carries the column's m_position, not its index i, and that is the number Find()
    // receives.
    for (int i = 0; columns && i < count; ++i)
        m_column->Append(wxGetTranslation(columns[i].m_title), Value(columns[i].m_position));
    m_column->SetSelection(0);
}

int CSearchPanel::GetSearchColumn() const
{
    const int selected = m_column ? m_column->GetSelection() : wxNOT_FOUND;
    return selected == wxNOT_FOUND ? CSearchMatcher::ALL_COLUMNS : ValueOf(m_column, selected);
}

void CSearchPanel::NotFound()
{
    m_dialogs.message(_("Not Found!"), _("Error"), wxOK | wxICON_INFORMATION);
}

// Another text or column makes the old hit meaningless, so Next stays off until a new search
// succeeds.
void CSearchPanel::OnSearchChanged(wxCommandEvent&)
{
    m_next->Disable();
    m_lastHit = 0;
}

// Starts at row 0 each time. Only a text that was found enters the history.
void CSearchPanel::OnSearch(wxCommandEvent&)
{
    m_next->Disable();
    m_lastHit = 0;
    const wxString text = m_find->GetValue();
    const int row = m_provider ? m_provider->Find(text, GetSearchColumn(), 0) : -1;
    if (row < 0)
    {
        NotFound();
        return;
    }
    m_lastHit = row;
    m_next->Enable();
    AddToHistory(text);
}

void CSearchPanel::OnNext(wxCommandEvent&)
{
    if (!m_provider)
        return;
    const wxString text = m_find->GetValue();
    // Wraps around: after a hit in row 7 the search goes on from row 8 and, finding nothing there,
    // again from row 0. A single match is thus found again instead of being reported as missing.
    int row = m_provider->Find(text, GetSearchColumn(), m_lastHit + 1);
    if (row < 0)
        row = m_provider->Find(text, GetSearchColumn(), 0);
    // Both passes failed, so even the old hit no longer matches, for instance because the rows
    // changed.
    if (row < 0)
    {
        NotFound();
        m_next->Disable();
        return;
    }
    m_lastHit = row;
}

// Compares without regard to case: after "Error", a search for "error" adds nothing.
void CSearchPanel::AddToHistory(const wxString& text)
{
    for (unsigned i = 0; i < m_find->GetCount(); ++i)
        if (m_find->GetString(i).IsSameAs(text, false))
            return;
    m_find->Append(text);
    m_clear->Enable();
}

void CSearchPanel::OnClear(wxCommandEvent&)
{
    m_find->Clear();
    if (!m_find->GetValue().empty())
        m_find->SetValue(wxString());
    m_clear->Disable();
}

// Reports a failure to the user itself; the result only tells the caller whether m_filters is now
// what the storage holds.
bool CSearchPanel::SaveFilters()
{
    wxString failure;
    try
    {
        // Thrown so that a panel without storage ends in the same message as a failed write.
        if (!m_storage)
            throw CRTException(RTE_SOCKET);
        m_storage->SaveFilters(m_provider->GetFilterSetId(), m_filters);
        return true;
    }
    catch (const CRTException& e)
    {
        failure = e.GetText();
        // An exception without a text would leave the message ending at the colon.
        if (failure.empty())
            failure = GetLinkErrorText(RTE_UNKNOWN);
    }
    catch (const std::exception& e)
    {
        failure = wxString::FromUTF8(e.what());
    }
    m_dialogs.message(_("The filters were not saved: ") + failure, _("Error"), wxOK | wxICON_EXCLAMATION);
    return false;
}

void CSearchPanel::LoadFilterList()
{
    m_filters.clear();
    if (m_storage && m_provider)
        m_filters = m_storage->LoadFilters(m_provider->GetFilterSetId());
    FillFilterCombo();
}

void CSearchPanel::FillFilterCombo()
{
    if (!m_filterCombo)
        return;
    m_filterCombo->Clear();
    // The client data, 0 here and 1 for the stored filters, tells this entry apart, so
    // SelectMatcher() does not depend on its translated title.
    m_filterCombo->Append(_("Not Filtered"), Value(0));
    m_filterCombo->SetSelection(0);
    for (const CFilter& f : m_filters)
    {
        const int item = m_filterCombo->Append(f.m_name, Value(1));
        // If several filters are marked active, the last one in the list wins.
        if (f.m_active)
            m_filterCombo->SetSelection(item);
    }
    // SetSelection() sends no event, so the matcher has to be brought up to date by hand.
    SelectMatcher();
}

void CSearchPanel::SelectMatcher()
{
    const int selected = m_filterCombo ? m_filterCombo->GetSelection() : wxNOT_FOUND;
    const CFilter* filter = nullptr;
    if (selected != wxNOT_FOUND && ValueOf(m_filterCombo, selected) != 0)
    {
        const wxString name = m_filterCombo->GetString(static_cast<unsigned>(selected));
        // Finds the filter by name; of two with the same name the first is used.
        auto it = std::find_if(m_filters.begin(), m_filters.end(), [&](const CFilter& f) { return f.m_name == name; });
        if (it != m_filters.end())
            filter = &*it;
    }
    // Null when nothing or "Not Filtered" is selected. Otherwise it points into m_filters, so this
    // must run again whenever that list is replaced.
    m_matcher.Set(filter);
}

void CSearchPanel::MarkActiveFilter()
{
    const int selected = m_filterCombo ? m_filterCombo->GetSelection() : wxNOT_FOUND;
    const bool named = selected != wxNOT_FOUND && ValueOf(m_filterCombo, selected) != 0;
    const wxString name = named ? m_filterCombo->GetString(static_cast<unsigned>(selected)) : wxString();
    // Clears the mark on all other filters, and on all of them when none is selected.
    for (CFilter& f : m_filters)
        f.m_active = named && f.m_name == name;
}

// The order matters: ApplyFilter() is given no filter, so the matcher is set first, and the active
// mark is set before saving so that the choice is stored. The provider needs no test, as the combo
// exists only with one.
void CSearchPanel::OnFilterSelected(wxCommandEvent&)
{
    SelectMatcher();
    m_provider->ApplyFilter();
    MarkActiveFilter();
    SaveFilters();
}

void CSearchPanel::OnFilterButton(wxCommandEvent&)
{
    if (!m_provider || !m_filterCombo)
        return;
    // The manager edits a copy, so anything but OK leaves m_filters as it was.
    std::vector<CFilter> edited = m_filters;
    // Kept by name because editing and sorting change the positions.
    const wxString remembered = m_filterCombo->GetStringSelection();
    int result = wxID_CANCEL;
    {
        CFilterManager dialog(this, m_provider, &edited);
        dialog.SetDialogs(m_managerDialogs);
        result = m_dialogs.filterManager(dialog);
    }
    if (result != wxID_OK)
        return;
    std::sort(edited.begin(), edited.end(), [](const CFilter& a, const CFilter& b) { return a.m_name < b.m_name; });
    m_filters = edited;
    // a set that could not be stored stays as edited rather than as last stored
    if (SaveFilters())
        LoadFilterList();
    else
        FillFilterCombo();
    // Goes back to the filter chosen before the dialog. If it was renamed or deleted, the
    // selection made by FillFilterCombo() stays.
    for (unsigned i = 0; i < m_filterCombo->GetCount(); ++i)
        if (m_filterCombo->GetString(i).IsSameAs(remembered, false))
        {
            m_filterCombo->SetSelection(static_cast<int>(i));
            break;
        }
    // Needed again, since the loop may have moved the selection after FillFilterCombo() set the
    // matcher.
    SelectMatcher();
    m_provider->ApplyFilter();
    MarkActiveFilter();
}
