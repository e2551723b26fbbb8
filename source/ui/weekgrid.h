#pragma once

#include "core/macentry.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <bitset>

// The week grid without its window: 7 rows (Sunday first) of 24 hour cells over a week of
// hour flags owned by the user, where the cells lie, which one a point hits, and what
// the left button does to them. A press toggles the cell under it; a drag toggles every
// cell it enters except the one it toggled last. Right after a toggle the position is
// forgotten, so the cell shows unlit and without a caption until the mouse moves.
class CWeekGrid
{
public:
    typedef std::bitset<CMACEntry::HOURS> Week;

    static const int kDays = 7;
    static const int kHours = 24;
    static const int kCell = 18;
    static const int kLeft = 30;
    static const int kTop = 12;
    static const int kCaptionY = 143;
    // the whole control
    static const int kWidth = 472;
    static const int kHeight = 174;

    // The flags are not owned; null means none.
    explicit CWeekGrid(Week* week);

    // Cell `index` (weekday * 24 + hour) in client pixels.
    static wxRect CellRect(int index);
    // The frame around all cells: 30, 12, 432 x 126.
    static wxRect GridRect();
    // The cell holding the point; -1 when none does.
    static int HitTest(const wxPoint& point);
    // The hover caption of a cell, e.g. "Monday, 05-05:59" in English.
    static wxString CaptionText(int index);
    // 50 added to red, green and blue, modulo 256.
    static wxColour LitColour(const wxColour& colour);

    void OnLeftDown(const wxPoint& point);
    void OnMotion(const wxPoint& point, bool leftDown);
    // The mouse left the control: nothing is under it any more.
    void OnLeave();

    // The cell under the mouse, drawn lit and captioned; -1 when there is none.
    int GetHoverCell() const;
    bool IsOn(int index) const;
    int GetLastToggled() const { return m_lastToggled; }
    bool IsPressed() const { return m_pressed; }
    Week* GetWeek() const { return m_week; }

private:
    void Apply();

    Week* m_week;
    bool m_pressed = false;
    bool m_hasMouse = false;
    wxPoint m_mouse;
    int m_lastToggled = -1;
};
