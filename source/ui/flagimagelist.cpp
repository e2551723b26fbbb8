#include "ui/flagimagelist.h"

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>

CFlagImageList::CFlagImageList() : m_images(kWidth, kHeight, true)
{
}

wxImage CFlagImageList::FitFlag(const wxImage& picture)
{
    wxImage image = picture.Copy();
    if (!image.HasAlpha())
        image.InitAlpha(); // a mask becomes transparency here
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    if (w > kWidth || h > kHeight)
    {
        // the larger of the two shrinks, the other in proportion
        const double scale = std::min(double(kWidth) / w, double(kHeight) / h);
        image.Rescale(std::max(1, int(w * scale + 0.5)), std::max(1, int(h * scale + 0.5)), wxIMAGE_QUALITY_HIGH);
    }
    if (image.GetWidth() != kWidth || image.GetHeight() != kHeight)
    {
        const wxPoint at((kWidth - image.GetWidth()) / 2, (kHeight - image.GetHeight()) / 2);
        image.Resize(wxSize(kWidth, kHeight), at, -1, -1, -1);
    }
    return image;
}

int CFlagImageList::AddFlag(const wxString& path)
{
    if (!wxFileName::FileExists(path))
        return -1;
    const wxBitmapType type =
        path.Lower().EndsWith(".ico") ? wxBITMAP_TYPE_ICO : wxBITMAP_TYPE_ANY;
    wxImage picture;
    {
        wxLogNull quiet; // an unreadable file is skipped without a message box
        if (!picture.LoadFile(path, type) || !picture.IsOk())
            return -1;
    }
    const wxBitmap bitmap(FitFlag(picture));
    if (!bitmap.IsOk())
        return -1;
    return m_images.Add(bitmap);
}
