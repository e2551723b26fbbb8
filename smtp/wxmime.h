#pragma once

#include <wx/string.h>

#include <ostream>

// One MIME part, base64-encoded: text held in memory or a whole file.
class wxMimePart
{
public:
    // In-memory data; a non-empty file name makes it an attachment of that name.
    wxMimePart(const wxString& type, const wxString& subtype, const wxString& data,
               const wxString& fileName = wxString());
    // The whole file at path, attached under its own name.
    static wxMimePart FromFile(const wxString& type, const wxString& subtype, const wxString& path);

    void Encode(std::ostream& out) const;

private:
    wxString m_type;
    wxString m_subtype;
    wxString m_data;
    wxString m_fileName;
    bool m_fromFile = false;
};
