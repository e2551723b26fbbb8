#include "platform/secretkeyfile.h"

#include "platform/atomicfile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <wx/intl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const char kPrefix[] = "enc1:";
const size_t kPrefixLen = sizeof kPrefix - 1;
const size_t kNonceSize = 12;
const size_t kTagSize = 16;

struct CipherCtx
{
    CipherCtx() : ctx(EVP_CIPHER_CTX_new()) {}
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
    EVP_CIPHER_CTX* ctx;
};

// Wipes the key when it goes out of scope.
struct KeyBuffer
{
    ~KeyBuffer() { OPENSSL_cleanse(bytes, sizeof bytes); }
    unsigned char bytes[32];
};

wxString Path(const std::string& path)
{
    return wxString::FromUTF8(path);
}

wxString SystemError(int err)
{
    return wxString::FromUTF8(std::strerror(err));
}

bool ReadFull(int fd, unsigned char* buf, size_t size, size_t& got)
{
    got = 0;
    while (got < size)
    {
        ssize_t n = read(fd, buf + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool WriteFull(int fd, const unsigned char* buf, size_t size)
{
    while (size > 0)
    {
        ssize_t n = write(fd, buf, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buf += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string Base64(const std::vector<unsigned char>& data)
{
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data.data(),
                                  static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

bool IsBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Strict base64 with padding; false for anything else.
bool FromBase64(const std::string& text, std::vector<unsigned char>& data)
{
    if (text.empty() || text.size() % 4 != 0)
        return false;
    size_t pad = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '=')
        {
            if (i + 2 < text.size())
                return false;
            ++pad;
        }
        else if (pad > 0 || !IsBase64Char(c))
            return false;
    }
    data.resize(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(data.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0 || static_cast<size_t>(n) < pad)
        return false;
    data.resize(static_cast<size_t>(n) - pad);
    return true;
}
} // namespace

CSecretKeyFile::CSecretKeyFile(const std::string& path) : m_path(path)
{
}

bool CSecretKeyFile::IsProtected(const std::string& stored)
{
    return stored.compare(0, kPrefixLen, kPrefix) == 0;
}

bool CSecretKeyFile::CreateKey(wxString& error) const
{
    if (!MakeFolders(FolderOf(m_path), 0700))
    {
        error = wxString::Format(_("The folder of the key file %s cannot be made: %s"), Path(m_path),
                                 SystemError(errno));
        return false;
    }
    KeyBuffer key;
    if (RAND_bytes(key.bytes, KEY_SIZE) != 1)
    {
        error = _("No random numbers for a new key are available");
        return false;
    }
    // The key appears under its name complete or not at all; when another process made
    // one meanwhile, that one is kept.
    std::string temp = m_path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
    {
        error = wxString::Format(_("The key file %s cannot be made: %s"), Path(m_path), SystemError(errno));
        return false;
    }
    const bool written = WriteFull(fd, key.bytes, KEY_SIZE) && fsync(fd) == 0;
    const int err = errno;
    close(fd);
    bool ok = written && link(name.data(), m_path.c_str()) == 0;
    const int linkErr = errno;
    unlink(name.data());
    if (!ok && written && linkErr == EEXIST)
        return true;
    if (!ok)
    {
        error = wxString::Format(_("The key file %s cannot be made: %s"), Path(m_path),
                                 SystemError(written ? linkErr : err));
        return false;
    }
    int dir = open(FolderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool CSecretKeyFile::LoadKey(unsigned char* key, bool create, wxString& error) const
{
    if (m_path.empty())
    {
        error = _("No place for the key file is known");
        return false;
    }
    int fd = open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create)
    {
        if (!CreateKey(error))
            return false;
        fd = open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
    {
        if (errno == ENOENT)
            error = wxString::Format(_("The key file %s is missing, so the stored secret cannot be read"),
                                     Path(m_path));
        else
            error = wxString::Format(_("The key file %s cannot be opened: %s"), Path(m_path), SystemError(errno));
        return false;
    }
    struct stat st;
    size_t got = 0;
    unsigned char extra = 0;
    size_t more = 0;
    bool ok = false;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        error = wxString::Format(_("The key file %s is not a regular file"), Path(m_path));
    else if (st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        error = wxString::Format(_("The key file %s does not belong to this user alone; it is not used"),
                                 Path(m_path));
    else if (!ReadFull(fd, key, KEY_SIZE, got) || got != KEY_SIZE || !ReadFull(fd, &extra, 1, more) || more != 0)
        error = wxString::Format(_("The key file %s is damaged"), Path(m_path));
    else
        ok = true;
    close(fd);
    if (!ok)
        OPENSSL_cleanse(key, KEY_SIZE);
    return ok;
}

bool CSecretKeyFile::Protect(const std::string& plain, const std::string& context, std::string& stored,
                             wxString& error) const
{
    KeyBuffer key;
    if (!LoadKey(key.bytes, true, error))
        return false;
    std::vector<unsigned char> out(kNonceSize + plain.size() + kTagSize);
    unsigned char* nonce = out.data();
    unsigned char* body = nonce + kNonceSize;
    unsigned char* tag = body + plain.size();
    if (RAND_bytes(nonce, kNonceSize) != 1)
    {
        error = _("No random numbers are available");
        return false;
    }
    CipherCtx c;
    int len = 0;
    bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.bytes, nonce) == 1 &&
              EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(context.data()),
                                static_cast<int>(context.size())) == 1 &&
              EVP_EncryptUpdate(c.ctx, body, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(c.ctx, body + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
    if (!ok)
    {
        OPENSSL_cleanse(out.data(), out.size());
        error = _("The secret could not be encrypted");
        return false;
    }
    stored = kPrefix + Base64(out);
    return true;
}

bool CSecretKeyFile::Unprotect(const std::string& stored, const std::string& context, std::string& plain,
                               wxString& error) const
{
    if (!IsProtected(stored))
    {
        plain = stored;
        return true;
    }
    std::vector<unsigned char> data;
    if (!FromBase64(stored.substr(kPrefixLen), data) || data.size() < kNonceSize + kTagSize)
    {
        error = _("The stored secret is damaged");
        return false;
    }
    KeyBuffer key;
    if (!LoadKey(key.bytes, false, error))
        return false;
    const size_t bodySize = data.size() - kNonceSize - kTagSize;
    unsigned char* nonce = data.data();
    unsigned char* body = nonce + kNonceSize;
    unsigned char* tag = body + bodySize;
    std::vector<unsigned char> out(bodySize + 1);
    CipherCtx c;
    int len = 0;
    int last = 0;
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.bytes, nonce) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(context.data()),
                                static_cast<int>(context.size())) == 1 &&
              EVP_DecryptUpdate(c.ctx, out.data(), &len, body, static_cast<int>(bodySize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) == 1 &&
              EVP_DecryptFinal_ex(c.ctx, out.data() + len, &last) == 1;
    if (!ok)
    {
        OPENSSL_cleanse(out.data(), out.size());
        error = wxString::Format(_("The stored secret does not open with the key file %s; it was stored with "
                                   "another key"),
                                 Path(m_path));
        return false;
    }
    plain.assign(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(len + last));
    OPENSSL_cleanse(out.data(), out.size());
    return true;
}
