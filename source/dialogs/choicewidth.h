#pragma once

class wxComboBox;

// Widens a read-only list, if needed, so that every entry shows whole beside the drop-down
// button; never narrower than it was made.
void FitChoiceWidth(wxComboBox* list);
