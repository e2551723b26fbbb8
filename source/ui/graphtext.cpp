/*
 * Draws a text and records the rectangle it takes in the dc's current font.
 */
#include "ui/graphtext.h"

#include <wx/dc.h>

void DrawGraphText(wxDC& dc, GraphTexts& texts, const wxString& text, int x, int y)
{
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, x, y);
    texts.push_back(CGraphText{text, wxRect(wxPoint(x, y), extent)});
}
