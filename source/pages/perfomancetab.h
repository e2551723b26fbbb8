#pragma once

#include "logic/iguibind.h"
#include "pages/resourcestate.h"
#include "ui/iloggable.h"
#include "ui/itabedpageui.h"

#include <wx/panel.h>

#include <array>

class CGUILogic;
class CPropertyStorage;
class CStatusPanel;
class wxSizer;
class wxStaticText;

// The "Perfomance" page: a level bar and history for each resource the router can
// measure (NAT table, memory, routing cache, CPU), each fed by a level task the page
// registers, and below them the counters of the resource monitor's "state" document.
class CPerfomanceTab : public wxPanel, public IGUIBind, public ILoggable, public ITabedPageUI
{
public:
    // The panels follow the router's capabilities as they are now.
    CPerfomanceTab(CGUILogic* logic, wxWindow* parent, CPropertyStorage* storage);

    // IGUIBind: the "state" document.
    void OnText(const wxString& text) override;
    // ILoggable: the levels, when the report option is on.
    wxString GetStatusReport() override;
    // ITabedPageUI
    int GetHelpTopic() override { return 0; }

    // The panel of a resource (PROP_NAT ... PROP_CPU); null when the router lacks it.
    CStatusPanel* GetPanel(int propertyId) const;
    wxStaticText* GetValueLabel(CResourceState::Group group, size_t row) const { return m_values[group][row]; }

private:
    CGUILogic* m_logic;
    CPropertyStorage* m_storage;
    // NAT, memory, routing, CPU
    std::array<CStatusPanel*, 4> m_panels{};
    std::array<std::array<wxStaticText*, CResourceState::kRows>, CResourceState::GROUP_COUNT> m_values{};
    wxSizer* m_groups = nullptr;
};
