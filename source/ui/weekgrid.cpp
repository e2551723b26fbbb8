/*
 * Maps mouse points to hour cells and toggles the bits of a week of flags. The mouse handlers
 * record position and button, then Apply flips at most one cell per event. It remembers that cell
 * in m_lastToggled, which keeps a drag from flipping it back with the next motion inside it. Cell
 * indexes run row by row, one day to a row.
 */
#include "ui/weekgrid.h"

#include <wx/datetime.h>
#include <wx/intl.h>

CWeekGrid::CWeekGrid(Week* week) : m_week(week)
{
}

wxRect CWeekGrid::CellRect(int index)
{
    const int row = index / kHours;
    const int column = index % kHours;
    return wxRect(kLeft + kCell * column, kTop + kCell * row, kCell, kCell);
}

wxRect CWeekGrid::GridRect()
{
    return wxRect(kLeft, kTop, kCell * kHours, kCell * kDays);
}

int CWeekGrid::HitTest(const wxPoint& point)
{
    // This also keeps negative offsets from the divisions below, which round toward zero: x = 29
    // would land in column 0.
    if (!GridRect().Contains(point))
        return -1;
    const int column = (point.x - kLeft) / kCell;
    const int row = (point.y - kTop) / kCell;
    return row * kHours + column;
}

wxString CWeekGrid::CaptionText(int index)
{
    if (index < 0 || index >= CMACEntry::HOURS)
        return wxString();
    const unsigned hour = static_cast<unsigned>(index % kHours);
    const wxString day =
        wxDateTime::GetWeekDayName(static_cast<wxDateTime::WeekDay>(index / kHours), wxDateTime::Name_Full);
    return day + wxString::Format(_(", %.2u-%.2u:59"), hour, hour);
}

wxColour CWeekGrid::LitColour(const wxColour& colour)
{
    // The sum wraps past 255: 220 becomes 14.
    return wxColour(static_cast<unsigned char>((colour.Red() + 50) % 256),
                    static_cast<unsigned char>((colour.Green() + 50) % 256),
                    static_cast<unsigned char>((colour.Blue() + 50) % 256));
}

void CWeekGrid::OnLeftDown(const wxPoint& point)
{
    // Forgetting the last cell lets a second click on it toggle it back.
    m_lastToggled = -1;
    m_pressed = true;
    m_mouse = point;
    m_hasMouse = true;
    Apply();
}

void CWeekGrid::OnMotion(const wxPoint& point, bool leftDown)
{
    m_pressed = leftDown;
    m_mouse = point;
    m_hasMouse = true;
    Apply();
}

void CWeekGrid::OnLeave()
{
    m_hasMouse = false;
}

int CWeekGrid::GetHoverCell() const
{
    return m_hasMouse ? HitTest(m_mouse) : -1;
}

bool CWeekGrid::IsOn(int index) const
{
    return m_week && index >= 0 && index < CMACEntry::HOURS && (*m_week)[static_cast<size_t>(index)];
}

void CWeekGrid::Apply()
{
    const int cell = GetHoverCell();
    if (cell < 0 || !m_pressed || cell == m_lastToggled)
        return;
    if (m_week)
        m_week->flip(static_cast<size_t>(cell));
    m_lastToggled = cell;
    // The next motion event sets both again, with the button's state at that time, so a held drag
    // goes on.
    m_pressed = false;
    m_hasMouse = false;
}
