#include "smtp/wxmime.h"

#include "smtp/base64.h"
#include "smtp/latin1.h"

#include <wx/filename.h>

#include <fstream>
#include <iterator>

wxMimePart::wxMimePart(const wxString& type, const wxString& subtype, const wxString& data,
                       const wxString& fileName)
    : m_type(type), m_subtype(subtype), m_data(data), m_fileName(fileName)
{
}

wxMimePart wxMimePart::FromFile(const wxString& type, const wxString& subtype, const wxString& path)
{
    wxMimePart part(type, subtype, path, path);
    part.m_fromFile = true;
    return part;
}

void wxMimePart::Encode(std::ostream& out) const
{
    std::string bytes;
    if (m_fromFile)
    {
        std::ifstream in(m_data.utf8_string(), std::ios::binary);
        if (!in)
            return;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    else
    {
        if (m_data.empty())
            return;
        bytes = ToLatin1(m_data);
    }
    out << "Content-Type: " << ToLatin1Line(m_type) << "/" << ToLatin1Line(m_subtype);
    if (!m_fileName.empty())
    {
        const wxString name = wxFileName(m_fileName).GetFullName();
        out << "; name=\"" << ToLatin1Line(name) << "\"\r\n"
            << "Content-Disposition: attachment; filename=\"" << ToLatin1Line(m_fileName) << "\"";
    }
    out << "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out << Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()).ToStdString()
        << "\r\n";
}
