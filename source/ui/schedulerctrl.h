#pragma once

#include "ui/graphtext.h"
#include "ui/weekgrid.h"

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/panel.h>

// The week grid on screen: a painted panel of 472 x 174 pixels whose cells the left
// button toggles in the user's flags. The user may change the flags directly and then
// calls Refresh. Drawn in grey, and deaf to the mouse, while disabled.
class CSchedulerCtrl : public wxPanel
{
public:
    CSchedulerCtrl(wxWindow* parent, wxWindowID id, CWeekGrid::Week* week);
    ~CSchedulerCtrl() override;

    // Repaints when the state changes.
    bool Enable(bool enable = true) override;

    // The colour of a set hour (51, 204, 51 unless changed before showing).
    void SetOnColour(const wxColour& colour) { m_onColour = colour; }
    const wxColour& GetOnColour() const { return m_onColour; }

    CWeekGrid& GetGrid() { return m_grid; }
    const CWeekGrid& GetGrid() const { return m_grid; }
    void Render(wxDC& dc, const wxSize& size);
    // The labels, caption and legend texts of the last paint.
    const GraphTexts& GetDrawnTexts() const { return m_texts; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    CWeekGrid m_grid;
    wxColour m_onColour;
    wxFont m_boldFont;
    wxFont m_normalFont;
    GraphTexts m_texts;
};
