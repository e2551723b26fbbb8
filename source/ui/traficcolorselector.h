#pragma once

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/panel.h>

#include <functional>
#include <vector>

// Posted to a colour selector's parent when the user picked a colour; carries the
// selector's window id only (the parent reads the colour from the selector).
wxDECLARE_EVENT(wxEVT_TRAFFIC_COLOUR_CHANGED, wxCommandEvent);

// The arrow-shaped swatch beside the traffic graph with which the user picks the receive
// (arrow down) or send (arrow up) colour.
class CTraficColorSelector : public wxPanel
{
public:
    // Asks the user for a colour, preset with the current one: true with the pick on OK.
    typedef std::function<bool(wxWindow* parent, wxColour& colour)> ColourChooser;

    CTraficColorSelector(wxWindow* parent, bool receive, wxWindowID id);

    void SetColour(const wxColour& colour);
    const wxColour& GetColour() const { return m_colour; }
    bool IsReceive() const { return m_receive; }
    // The standard colour dialog by default; tests answer it.
    void SetColourChooser(ColourChooser chooser) { m_chooser = std::move(chooser); }
    // What a click does: ask for a colour and, on OK, store it and post the event.
    void PickColour();

    void Render(wxDC& dc, const wxSize& size);
    // The seven points of the arrow in an area of that size.
    static std::vector<wxPoint> ArrowPoints(bool receive, const wxSize& area);

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    wxColour m_colour;
    bool m_receive;
    ColourChooser m_chooser;
};
