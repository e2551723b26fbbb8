#pragma once

#include "core/iflagimagelist.h"

#include <wx/image.h>
#include <wx/imaglist.h>

// The country flags as row pictures of a list window: 18 x 12 with transparency.
class CFlagImageList : public IFlagImageList
{
public:
    static const int kWidth = 18;
    static const int kHeight = 12;

    CFlagImageList();

    // An icon (".ico") or any other picture file; fitted to 18 x 12 before it is added.
    int AddFlag(const wxString& path) override;
    // For the list window's small image list; this object keeps owning it.
    wxImageList* GetImageList() { return &m_images; }

    // The picture at 18 x 12: a larger one scaled down to fit (its proportions kept),
    // then centred on a transparent ground.
    static wxImage FitFlag(const wxImage& picture);

private:
    wxImageList m_images;
};
