#include "platform/xdgautostart.h"

#include "platform/atomicfile.h"

#include "platform/readfile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace
{
bool IsValidUTF8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size())
    {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len;
        uint32_t cp;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        else if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07;
        else
            return false;
        if (i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k)
        {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// The string escapes of desktop entry values, read back.
std::string UnescapeValue(const std::string& v)
{
    std::string out;
    for (size_t i = 0; i < v.size(); ++i)
    {
        if (v[i] != '\\' || i + 1 == v.size())
        {
            out += v[i];
            continue;
        }
        char n = v[i + 1];
        switch (n)
        {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += n; break;
        }
        ++i;
    }
    return out;
}

// Makes every missing folder of path (not its last part) with mode 0700.
bool HasControl(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 32 || c == 127)
            return true;
    return false;
}
} // namespace

std::string XdgConfigHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"))
        home = h;
    if (home.empty() || home[0] != '/')
    {
        home.clear();
        if (const passwd* pw = getpwuid(getuid()))
            if (pw->pw_dir && pw->pw_dir[0] == '/')
                home = pw->pw_dir;
    }
    if (home.empty())
        return std::string();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return (home == "/" ? std::string() : home) + "/.config";
}

std::string AutostartEntryPath(const std::string& name)
{
    std::string base = XdgConfigHome();
    return base.empty() ? std::string() : base + "/autostart/" + name + ".desktop";
}

bool QuoteExecArgument(const std::string& arg, std::string* quoted)
{
    if (!IsValidUTF8(arg))
        return false;
    std::string q = "\"";
    for (char c : arg)
    {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 32 && c != '\t' && c != '\n' && c != '\r') || u == 127)
            return false;
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            q += '\\';
        if (c == '%')
            q += '%';
        q += c;
    }
    q += '"';
    std::string out;
    for (char c : q)
    {
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
    *quoted = out;
    return true;
}

bool SplitExecValue(const std::string& value, std::vector<std::string>* args)
{
    const std::string v = UnescapeValue(value);
    std::vector<std::string> out;
    std::string cur;
    bool have = false, inQuote = false;
    for (size_t i = 0; i < v.size(); ++i)
    {
        char c = v[i];
        if (c == '%')
        {
            if (i + 1 == v.size())
                return false;
            if (v[++i] == '%')
            {
                cur += '%';
                have = true;
            }
            continue;
        }
        if (inQuote)
        {
            if (c == '"')
                inQuote = false;
            else if (c == '\\')
            {
                if (i + 1 == v.size())
                    return false;
                char n = v[++i];
                if (n != '"' && n != '`' && n != '$' && n != '\\')
                    return false;
                cur += n;
            }
            else
                cur += c;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n')
        {
            if (have)
                out.push_back(cur);
            cur.clear();
            have = false;
        }
        else if (c == '"')
            inQuote = have = true;
        else
        {
            cur += c;
            have = true;
        }
    }
    if (inQuote)
        return false;
    if (have)
        out.push_back(cur);
    if (out.empty() || out[0].empty())
        return false;
    *args = out;
    return true;
}

bool WriteDesktopEntry(const std::string& path, const std::string& appName, const std::string& exec)
{
    if (path.empty() || path[0] != '/' || HasControl(appName) || HasControl(exec) ||
        !MakeFolders(FolderOf(path), 0700))
        return false;
    return CAtomicFile::Replace(path, "[Desktop Entry]\nType=Application\nName=" + appName + "\nExec=" + exec + "\n",
                                nullptr, 0644);
}

bool ReadDesktopEntryExec(const std::string& path, std::string* exec)
{
    std::string text;
    if (path.empty() || !ReadWholeFile(path, &text, 1u << 16))
        return false;
    std::istringstream lines(text);
    std::string line, found;
    bool inGroup = false, haveExec = false, hidden = false;
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[')
        {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        size_t eq = line.find('=');
        if (!inGroup || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        size_t start = line.find_first_not_of(' ', eq + 1);
        std::string value = start == std::string::npos ? std::string() : line.substr(start);
        if (key == "Exec" && !haveExec)
        {
            found = value;
            haveExec = true;
        }
        else if (key == "Hidden")
            hidden = value == "true";
    }
    if (!haveExec || hidden)
        return false;
    *exec = found;
    return true;
}

std::string CurrentExecutablePath()
{
    std::string path;
    return ReadLinkTarget("/proc/self/exe", &path) ? path : std::string();
}

bool RemoveDesktopEntry(const std::string& path)
{
    return !path.empty() && (unlink(path.c_str()) == 0 || errno == ENOENT);
}
