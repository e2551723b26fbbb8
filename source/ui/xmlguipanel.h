#pragma once

#include "ui/xmlguimodel.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <string>
#include <vector>

class IGUIXMLExecutor;
class wxCheckBox;
class wxFlexGridSizer;

// The settings panel built from a driver's description ("adslui"): radio buttons, check
// boxes, inputs, lines and buttons in framed blocks. It shows the values of the
// driver's statistics, stores the set of its settings with the executor on every change
// and sends sets through it when a button is pressed.
//
// Its owner gives it the description on every statistics result (SetDescription without
// show, then UpdateValues) and with show when the panel is to be shown. Blocks stand
// three in a row with their items two in a row as long as the width allows; a narrower
// panel puts fewer in a row rather than cutting labels off.
class CXMLGUIPanel : public wxScrolled<wxPanel>
{
public:
    enum
    {
        ID_XMLGUI_STARTUP = 19000, // the "Apply at Startup" box
        ID_XMLGUI_FIRST = 19002    // the first item; one id per item in build order
    };

    // executor: not owned; null stores and sends nothing.
    CXMLGUIPanel(wxWindow* parent, IGUIXMLExecutor* executor);

    // Keeps the description; with show it is built when it differs from the one built
    // or nothing is shown. A rebuild deletes every item control, builds the items and
    // loads the stored start-up set into them. Then the panel is laid out.
    void SetDescription(bool show, const std::string& description);
    // Builds the description first when it was not built; then shows the statistics
    // document's values unless they are the last ones shown or the user changed a
    // control that no button has sent since.
    void UpdateValues(const std::string& statistics);
    // The set of a block's items, or of all for "all"; empty when none gives a command.
    std::string BuildExecXML(const std::string& filter);

    // The most height the panel asks of its owner's layout (0: all its content); the
    // rest scrolls.
    void SetHeightLimit(int pixels);

    const std::string& GetDescription() const { return m_description; }
    bool IsModified() const { return m_model.IsModified(); }
    const CXMLGUIModel& GetModel() const { return m_model; }
    // The control of an item (the field of an input); null when there is none.
    wxWindow* GetControl(size_t item) const { return item < m_controls.size() ? m_controls[item] : nullptr; }
    wxCheckBox* GetStartupBox() const { return m_startup; }

private:
    void Rebuild();
    void Build();
    void AddItem(wxWindow* parent, wxSizer* sizer, size_t item);
    void AddLine(wxWindow* parent, wxSizer* sizer);
    void LoadStartup();
    // The controls' states into the model, and back.
    void ReadStates();
    void ShowStates();
    // Lays the panel out for its width: the columns of the top grid (3 to 1) and of the
    // blocks' grids (2 or 1) whose layout fits with the least height; the minimum size
    // is then that height and the narrowest layout's width.
    void FitPanel();
    void SetColumns(int top, int inner);
    void OnSize(wxSizeEvent& event);
    bool ItemOf(const wxCommandEvent& event, size_t& item) const;

    void OnButton(wxCommandEvent& event);
    void OnChange(wxCommandEvent& event);

    IGUIXMLExecutor* m_executor;
    CXMLGUIModel m_model;
    std::vector<wxWindow*> m_controls; // by item
    std::string m_description;
    std::string m_builtDescription;
    bool m_built = false;
    int m_idCounter = ID_XMLGUI_STARTUP + 1;
    wxFlexGridSizer* m_grid;
    std::vector<wxFlexGridSizer*> m_blockGrids;
    int m_fittedWidth = -1;
    int m_heightLimit = 0;
    wxCheckBox* m_startup;
};
