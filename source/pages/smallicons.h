#pragma once

#include <wx/imaglist.h>
#include <wx/string.h>

#include <initializer_list>

// Adds the PNG pictures named, from the folder dir (ending in a separator), to a list of
// 16x16 icons, each scaled to that size if it is not; a picture that does not load is
// left out without a message.
void AddSmallIcons(wxImageList& images, const wxString& dir, std::initializer_list<const char*> names);
