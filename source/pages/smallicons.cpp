/*
 * Loads named PNG files into an image list; a file that fails adds no entry, so the icons after it
 * get lower indexes.
 */
#include "pages/smallicons.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>

void AddSmallIcons(wxImageList& images, const wxString& dir, std::initializer_list<const char*> names)
{
    // Silences wx logging until the function returns.
    wxLogNull quiet;
    for (const char* name : names)
    {
        wxImage image;
        if (image.LoadFile(dir + wxString::FromAscii(name), wxBITMAP_TYPE_PNG) && image.IsOk())
        {
            if (image.GetWidth() != 16 || image.GetHeight() != 16)
                image.Rescale(16, 16, wxIMAGE_QUALITY_HIGH);
            images.Add(wxBitmap(image));
        }
    }
}
