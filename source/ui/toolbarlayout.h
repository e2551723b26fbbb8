#pragma once

class wxToolBar;

// GTK gives every tool of a toolbar that is narrower than about 13 average characters
// the width of the widest such tool. In a language whose average character is wide
// (Russian) that takes in nearly every tool, and the row is wider than the window. Here
// each tool keeps the width of its own picture and label.
namespace toolbarlayout
{
// For the tools the bar holds now (after Realize).
void KeepOwnWidths(wxToolBar* toolbar);
// Whether every tool of the bar keeps its own width; false for a bar without tools.
bool AllKeepOwnWidths(const wxToolBar* toolbar);
} // namespace toolbarlayout
