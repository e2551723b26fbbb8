#pragma once

#include <wx/string.h>

// Where the country table puts its flag pictures: an image list the caller owns (a
// window list's row pictures), or a stand-in without windows.
class IFlagImageList
{
public:
    virtual ~IFlagImageList() = default;

    // Adds the picture of the file, made the list's size; the index the list gave it, or
    // -1 when the file could not be read as a picture.
    virtual int AddFlag(const wxString& path) = 0;
};
