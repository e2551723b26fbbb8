#pragma once

#include <wx/string.h>

#include <string>

// Secrets stored protected for the current user: AES-256-GCM with a random 32-byte key
// kept in a file of its own (mode 0600), made on first use. The stored form is "enc1:"
// followed by base64 of nonce, cipher text and tag, so it is plain 7-bit text. The
// context (the value's name) is bound to the stored form: a stored secret copied to
// another value does not open.
class CSecretKeyFile
{
public:
    explicit CSecretKeyFile(const std::string& path);

    const std::string& GetPath() const { return m_path; }

    static bool IsProtected(const std::string& stored);

    // False with a message in error when no key could be made or read.
    bool Protect(const std::string& plain, const std::string& context, std::string& stored,
                 wxString& error) const;
    // Text without the "enc1:" mark was stored in clear by an older version and is
    // returned as it is. False with a message in error for a missing, foreign or damaged
    // key file and for a stored form that does not open with the key.
    bool Unprotect(const std::string& stored, const std::string& context, std::string& plain,
                   wxString& error) const;

private:
    enum { KEY_SIZE = 32 };
    bool LoadKey(unsigned char* key, bool create, wxString& error) const;
    bool CreateKey(wxString& error) const;

    std::string m_path;
};
