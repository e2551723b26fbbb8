#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

class wxMenuBar;
class wxToolBar;

// The main window's menu bar: File, View, Tools and Help, labels and help texts
// translated.
wxMenuBar* BuildMainMenuBar();

// Adds the toolbar's tools whose pictures load as PNG from imagesDir (a missing one is
// left out, a separator only stands between tools) and realises the bar. Returns how
// many tools were added.
int AddMainTools(wxToolBar* toolbar, const wxString& imagesDir);

// Update speed: the base interval of a speed item (1 s High, 30 s Slow, 10 s any other
// id) and the item of an interval (0 when none has it).
int64_t SpeedInterval(int id);
int SpeedItem(int64_t interval);

// "Show for period": the seconds of an item (0 for another id) and the item of a time
// range (0 when none has it).
int64_t PeriodSeconds(int id);
int PeriodItem(int64_t seconds);
