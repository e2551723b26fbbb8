/*
 * Shows a CXMLGUIModel as wx controls and carries the states between the two. Rebuild replaces the
 * controls by those of the current description and loads the stored set. ShowStates copies the
 * model to the controls, and ReadStates copies the controls back, which has to happen before a set
 * is built. The item index ties both sides together: m_controls[i] shows item i, and window ids
 * follow the same order. A change stores the whole set, a button has its set executed, and
 * FitPanel chooses the column counts.
 */
#include "ui/xmlguipanel.h"

#include "session/adslexecset.h"
#include "session/routertext.h"
#include "ui/iguixmlexecutor.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>

namespace
{
const int kBorder = 3;
const int kItemFlags = wxEXPAND | wxALL;

// Description texts are UTF-8; one that is not is taken byte for byte.
wxString FromDescription(const std::string& text)
{
    const wxString wide = wxString::FromUTF8(text);
    // FromUTF8 returns an empty string for invalid input; the second test tells that case from a
    // text that is empty itself.
    return wide.empty() && !text.empty() ? FromRouterText(text) : wide;
}
} // namespace

// The executor may be null: nothing is then loaded, stored or run, but the controls still work.
CXMLGUIPanel::CXMLGUIPanel(wxWindow* parent, IGUIXMLExecutor* executor) : m_executor(executor)
{
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL, wxS("panel"));
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_grid = new wxFlexGridSizer(3, 0, 0);
    top->Add(m_grid, 1, wxEXPAND);
    m_startup = new wxCheckBox(this, ID_XMLGUI_STARTUP, _("Apply at Startup"));
    m_startup->Bind(wxEVT_CHECKBOX, &CXMLGUIPanel::OnChange, this);
    top->Add(m_startup, 0, wxALL, kBorder);
    SetSizer(top);
    SetScrollRate(10, 10);
    Bind(wxEVT_SIZE, &CXMLGUIPanel::OnSize, this);
}

void CXMLGUIPanel::SetDescription(bool show, const std::string& description)
{
    m_description = description;
    // A hidden panel just keeps the description; the controls are made by a later call with `show`
    // or by UpdateValues. When the same description comes again, existing items are not rebuilt,
    // so what the user entered stays.
    if (show && (m_grid->IsEmpty() || !m_built || m_builtDescription != m_description))
        Rebuild();
    FitPanel();
}

void CXMLGUIPanel::UpdateValues(const std::string& statistics)
{
    // Catches up on a rebuild that SetDescription put off, so the values have controls to go to.
    if (!m_built || m_builtDescription != m_description)
    {
        Rebuild();
        FitPanel();
    }
    if (m_model.GetItems().empty())
        return;
    if (m_model.UpdateValues(statistics))
        ShowStates();
}

std::string CXMLGUIPanel::BuildExecXML(const std::string& filter)
{
    ReadStates();
    return m_model.BuildExecXML(filter);
}

void CXMLGUIPanel::Rebuild()
{
    m_controls.clear();
    m_blockGrids.clear();
    // The sizers of the blocks go with their boxes; every other child but the start-up
    // box goes after them.
    m_grid->Clear(false);
    // The list is copied because deleting a child takes it out of GetChildren(). It is taken after
    // Clear, so it holds no pointer to a box that went with its sizer.
    const wxWindowList children = GetChildren();
    for (wxWindow* child : children)
        if (child != m_startup)
            delete child;
    Build();
    m_built = true;
    m_builtDescription = m_description;
    // Comes after Build, because the stored set is matched against the ids of the items parsed
    // there.
    LoadStartup();
}

void CXMLGUIPanel::Build()
{
    // AddItem raises the counter before use, so item 0 gets ID_XMLGUI_STARTUP + 2 and the others
    // follow in item order. ItemOf relies on that being ID_XMLGUI_FIRST; a change to either must
    // keep them together.
    m_idCounter = ID_XMLGUI_STARTUP + 1;
    m_model.Parse(m_description);
    // Sized beforehand because AddItem stores each control at its item's index and does not
    // append.
    m_controls.assign(m_model.GetItems().size(), nullptr);
    for (const CXMLGUIModel::Entry& entry : m_model.GetLayout())
    {
        if (entry.kind == CXMLGUIModel::Entry::ITEM)
            AddItem(this, m_grid, entry.item);
        else if (entry.kind == CXMLGUIModel::Entry::LINE)
            AddLine(this, m_grid);
        else
        {
            auto* box = new wxStaticBox(this, wxID_ANY, FromDescription(entry.caption));
            auto* frame = new wxStaticBoxSizer(box, wxVERTICAL);
            auto* grid = new wxFlexGridSizer(2, 0, 0);
            m_blockGrids.push_back(grid);
            frame->Add(grid, 1, wxEXPAND | wxALL, kBorder);
            // Buttons go into the frame below the grid, so they take the full width of the block
            // whatever its column count is.
            for (const CXMLGUIModel::Entry& child : entry.children)
            {
                if (child.kind == CXMLGUIModel::Entry::LINE)
                    AddLine(box, grid);
                else if (m_model.GetItems()[child.item].type == "button")
                    AddItem(box, frame, child.item);
                else
                    AddItem(box, grid, child.item);
            }
            m_grid->Add(frame, 1, wxEXPAND | wxALL, kBorder);
        }
    }
}

void CXMLGUIPanel::AddItem(wxWindow* parent, wxSizer* sizer, size_t index)
{
    const CXMLGUIItem& item = m_model.GetItems()[index];
    const int id = ++m_idCounter;
    const wxString name = FromDescription(item.name);
    wxWindow* control = nullptr;
    if (item.type == "radio")
    {
        // The first button of a group starts it, so groups never run into each other.
        const bool first = index == 0 || m_model.GetItems()[index - 1].radioGroup != item.radioGroup;
        control = new wxRadioButton(parent, id, name, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
        control->Bind(wxEVT_RADIOBUTTON, &CXMLGUIPanel::OnChange, this);
        sizer->Add(control, 0, kItemFlags, kBorder);
    }
    else if (item.type == "check")
    {
        control = new wxCheckBox(parent, id, name);
        control->Bind(wxEVT_CHECKBOX, &CXMLGUIPanel::OnChange, this);
        sizer->Add(control, 0, kItemFlags, kBorder);
    }
    else if (item.type == "button")
    {
        control = new wxButton(parent, id, name, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
        control->Bind(wxEVT_BUTTON, &CXMLGUIPanel::OnButton, this);
        sizer->Add(control, 0, kItemFlags, kBorder);
    }
    else
    {
        // Only "input" is left here, since Parse admits no item type beyond the four. The
        // validator refuses typed characters that are not in kExecInputChars.
        wxTextValidator validator(wxFILTER_INCLUDE_CHAR_LIST);
        validator.SetCharIncludes(wxString::FromAscii(kExecInputChars));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* label = new wxStaticText(parent, wxID_ANY, name);
        if (!item.desc.empty())
            label->SetToolTip(FromDescription(item.desc));
        row->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        control = new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(40, -1), 0, validator);
        control->Bind(wxEVT_TEXT, &CXMLGUIPanel::OnChange, this);
        row->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        sizer->Add(row, 0, kItemFlags, kBorder);
    }
    if (!item.desc.empty())
        control->SetToolTip(FromDescription(item.desc));
    m_controls[index] = control;
}

void CXMLGUIPanel::AddLine(wxWindow* parent, wxSizer* sizer)
{
    sizer->Add(new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxSize(10, 2)), 0, wxEXPAND | wxALL, 10);
}

void CXMLGUIPanel::LoadStartup()
{
    // If the stored set does not parse, the states from Parse remain, with the first button of
    // each radio group selected.
    if (m_executor)
        m_model.LoadExecSet(m_executor->LoadStartupXml());
    ShowStates();
}

void CXMLGUIPanel::ReadStates()
{
    m_model.SetStartup(m_startup->GetValue());
    // An unselected radio button is skipped; the selected one clears the rest of its group in the
    // model. Buttons match none of the casts and are passed over.
    for (size_t i = 0; i < m_controls.size(); ++i)
    {
        if (auto* radio = dynamic_cast<wxRadioButton*>(m_controls[i]))
        {
            if (radio->GetValue())
                m_model.SetChecked(i, true);
        }
        else if (auto* check = dynamic_cast<wxCheckBox*>(m_controls[i]))
            m_model.SetChecked(i, check->GetValue());
        else if (auto* text = dynamic_cast<wxTextCtrl*>(m_controls[i]))
            m_model.SetText(i, ToRouterText(text->GetValue()));
    }
}

void CXMLGUIPanel::ShowStates()
{
    m_startup->SetValue(m_model.IsStartup());
    const std::vector<CXMLGUIItem>& items = m_model.GetItems();
    for (size_t i = 0; i < m_controls.size(); ++i)
    {
        if (auto* radio = dynamic_cast<wxRadioButton*>(m_controls[i]))
        {
            // Only the selected button is set, and the toolkit clears the others of its group.
            if (items[i].checked)
                radio->SetValue(true);
        }
        else if (auto* check = dynamic_cast<wxCheckBox*>(m_controls[i]))
            check->SetValue(items[i].checked);
        else if (auto* text = dynamic_cast<wxTextCtrl*>(m_controls[i]))
        {
            const wxString shown = FromRouterText(items[i].text);
            // ChangeValue sends no wxEVT_TEXT. SetValue would, and OnChange would take it for an
            // edit by the user and mark the model modified. An equal text is not written again,
            // which leaves the cursor in place.
            if (text->GetValue() != shown)
                text->ChangeValue(shown);
        }
    }
}

void CXMLGUIPanel::SetColumns(int top, int inner)
{
    const auto set = [](wxFlexGridSizer* grid, int columns) {
        // The growable marks are kept by column number, so the old ones come off before the count
        // changes; a grid going from 3 columns to 1 would otherwise keep marks for columns it no
        // longer has.
        for (int c = 0; c < 3; ++c)
            if (grid->IsColGrowable(static_cast<size_t>(c)))
                grid->RemoveGrowableCol(static_cast<size_t>(c));
        grid->SetCols(columns);
        for (int c = 0; c < columns; ++c)
            grid->AddGrowableCol(static_cast<size_t>(c), 1);
    };
    set(m_grid, top);
    for (wxFlexGridSizer* grid : m_blockGrids)
        set(grid, inner);
}

// Tries the six pairs of top and inner column counts by setting and measuring each. Among those
// that fit the client width the lowest wins, and on a tie the one tried first. If none fits, the
// narrowest is taken. At width 400, pairs measuring 600x100, 380x180 and 300x180 in that order
// give the second.
void CXMLGUIPanel::FitPanel()
{
    const int width = GetClientSize().x;
    // Lets OnSize pass over events in which only the height changed, such as those that follow
    // from a new minimum height.
    m_fittedWidth = width;
    int bestTop = 3, bestInner = 2;
    wxSize best, narrowest;
    bool fits = false;
    for (int top = 3; top >= 1; --top)
        for (int inner = 2; inner >= 1; --inner)
        {
            SetColumns(top, inner);
            const wxSize min = GetSizer()->GetMinSize();
            if (narrowest == wxSize() || min.x < narrowest.x)
            {
                narrowest = min;
                if (!fits)
                {
                    best = min;
                    bestTop = top;
                    bestInner = inner;
                }
            }
            if (min.x <= width && (!fits || min.y < best.y))
            {
                fits = true;
                best = min;
                bestTop = top;
                bestInner = inner;
            }
        }
    // The loop leaves the last pair tried, one column each, in the sizers, so the winner has to be
    // set again.
    SetColumns(bestTop, bestInner);
    // The width is that of the narrowest layout, not of the chosen one, so the owner can still
    // shrink the panel and have it fitted anew; the example above gives 300x180.
    wxSize min(narrowest.x, best.y);
    // A limit of 0 or less means none. Content above the limit is reached by scrolling.
    if (m_heightLimit > 0)
        min.y = std::min(min.y, m_heightLimit);
    // The parent's layout can resize this panel and lead back here; asking for it only when the
    // minimum size is new stops that cycle.
    const bool changed = min != GetMinSize();
    SetMinSize(min);
    Layout();
    FitInside();
    // the owner's layout gives the panel its new height
    if (changed && GetParent())
        CallAfter([this] {
            // This runs after the current event, when the parent may have changed, so it is looked
            // up again.
            if (GetParent())
                GetParent()->Layout();
        });
}

void CXMLGUIPanel::SetHeightLimit(int pixels)
{
    if (pixels == m_heightLimit)
        return;
    m_heightLimit = pixels;
    FitPanel();
}

void CXMLGUIPanel::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (GetClientSize().x != m_fittedWidth)
        FitPanel();
}

bool CXMLGUIPanel::ItemOf(const wxCommandEvent& event, size_t& item) const
{
    // An id below the first or past the last control gives false and leaves `item` untouched.
    const int at = event.GetId() - ID_XMLGUI_FIRST;
    if (at < 0 || static_cast<size_t>(at) >= m_controls.size())
        return false;
    item = static_cast<size_t>(at);
    return true;
}

void CXMLGUIPanel::OnButton(wxCommandEvent& event)
{
    size_t index = 0;
    if (!ItemOf(event, index))
        return;
    // The commands are built from the model, so it first takes over what the controls show now.
    ReadStates();
    const CXMLGUIItem& item = m_model.GetItems()[index];
    // A button that names a block sends the commands of that block's items and stores the set as
    // well; one that names none sends its own command, which is not stored.
    if (!item.btnApplyBlock.empty())
    {
        const std::string set = m_model.BuildExecXML(item.btnApplyBlock);
        if (set.empty())
            return;
        if (m_executor)
        {
            m_executor->StoreStartupXml(set);
            m_executor->ExecuteXml(set);
        }
        m_model.SetModified(false);
        return;
    }
    const std::string set = m_model.BuildButtonExecXML(index);
    if (set.empty())
        return;
    if (m_executor)
        m_executor->ExecuteXml(set);
    // Statistics may be shown again from here on. An empty set has returned above and leaves the
    // flag as it was.
    m_model.SetModified(false);
}

void CXMLGUIPanel::OnChange(wxCommandEvent&)
{
    // Reading comes first so that the stored set holds this change. In a text field that means one
    // store for each edit event, not one when the field is left.
    ReadStates();
    m_model.SetModified(true);
    if (m_executor)
        m_executor->StoreStartupXml(m_model.BuildExecXML("all"));
}
