#pragma once

#include "core/propertystorage.h"
#include "session/natparams.h"

#include <wx/dialog.h>

#include <functional>

class wxPropertyGrid;

// The "Custom settings" dialog: the custom kernel values in a property grid, starting
// from the recommended values and the router's, then preset with a stored list.
class CAdvancedOptDlg : public wxDialog
{
public:
    enum
    {
        ID_GRID = 12401,
        ID_DEFAULT = 12402
    };
    // The NAT values the monitoring logic last received from the router; the recommended
    // values when it is empty.
    typedef std::function<CNatParams()> NatValues;

    CAdvancedOptDlg(wxWindow* parent, NatValues natValues);

    // Each pair whose name is exactly a property's name sets that property's value when
    // the text differs from it, and marks it modified; other names are ignored.
    void SetValues(const CPropertyStorage::AdvancedList& list);
    // (name, value text) of every property in the grid's order, categories left out.
    CPropertyStorage::AdvancedList GetValues() const;
    // Clears the grid and fills it with the starting values ("Default").
    void FillGrid();

    wxPropertyGrid* GetGrid() const { return m_grid; }

private:
    void OnDefault(wxCommandEvent& event);

    NatValues m_natValues;
    wxPropertyGrid* m_grid;
};
