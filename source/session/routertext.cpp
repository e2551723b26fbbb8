#include "session/routertext.h"

std::string ToRouterText(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        wxUniChar c = *it;
        out.push_back(c.GetValue() < 128 ? static_cast<char>(c.GetValue()) : '_');
    }
    return out;
}

wxString FromRouterText(const std::string& bytes)
{
    wxString out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes)
        out.append(1, wxUniChar(static_cast<unsigned>(c)));
    return out;
}
