#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <vector>

// A text a painted control wrote in its last paint, and where.
struct CGraphText
{
    wxString text;
    wxRect rect;
};

typedef std::vector<CGraphText> GraphTexts;

class wxDC;

// Writes the text with its top left corner at (x, y) and adds it to texts.
void DrawGraphText(wxDC& dc, GraphTexts& texts, const wxString& text, int x, int y);
