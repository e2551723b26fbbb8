#include "peers/routershell.h"

#include "peers/testutil.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

const char* CRouterShellOptions::LoginName(Login login)
{
    switch (login)
    {
    case Login::LoginPassword:
        return "login-password";
    case Login::Password:
        return "password";
    case Login::Incorrect:
        return "incorrect";
    case Login::None:
        break;
    }
    return "none";
}

const char* CRouterShellOptions::DialectName(Dialect dialect)
{
    switch (dialect)
    {
    case Dialect::Linux:
        return "linux";
    case Dialect::Vigor:
        return "vigor";
    case Dialect::Fixture:
        break;
    }
    return "fixture";
}

const char* CRouterShellOptions::PasswordEchoName(PasswordEcho echo)
{
    switch (echo)
    {
    case PasswordEcho::Plain:
        return "plain";
    case PasswordEcho::Stars:
        return "stars";
    case PasswordEcho::None:
        break;
    }
    return "none";
}

CRouterShellOptions CRouterShellOptions::Vigor(const std::string& fixture)
{
    CRouterShellOptions o;
    o.fixture = fixture;
    o.dialect = Dialect::Vigor;
    o.login = Login::LoginPassword;
    o.prompt = "Vigor> ";
    return o;
}

namespace
{
// The value of "base=NAME" in a fixture's settings file, or empty.
std::string FixtureBase(const std::string& folder)
{
    std::string settings = testutil::ReadFile(folder + "/settings");
    size_t at = 0;
    while (at < settings.size())
    {
        size_t end = settings.find('\n', at);
        if (end == std::string::npos)
            end = settings.size();
        std::string line = settings.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, 5, "base=") == 0)
        {
            std::string name = line.substr(5);
            while (!name.empty() && (name.back() == '\r' || name.back() == ' '))
                name.pop_back();
            return name;
        }
    }
    return {};
}

bool PlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name == "fixture")
        return false;
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}
} // namespace

bool TestUserExists(std::string* error)
{
    if (getpwnam(kTestUser))
        return true;
    if (error)
        *error = std::string("test user ") + kTestUser + " missing (run scripts/test-user.sh as root)";
    return false;
}

std::string CRouterShellOptions::Install(const std::string& dir, std::string* error) const
{
    namespace fs = std::filesystem;
    std::string source = fixture.empty() || fixture[0] == '/' ? fixture : testutil::TestsPath("fixtures/" + fixture);
    std::error_code ec;
    if (!fs::is_directory(source, ec))
    {
        if (error)
            *error = "fixture folder missing: " + source;
        return {};
    }
    if (geteuid() == 0 && !TestUserExists(error))
        return {};
    std::string copy = FixtureCopy(dir);
    std::string shell = dir + "/routershell.py";
    fs::copy_file(testutil::TestsPath("peers/routershell.py"), shell, fs::copy_options::overwrite_existing, ec);
    if (ec || !testutil::CopyTree(source, copy))
    {
        if (error)
            *error = "cannot copy the router shell or its fixture into " + dir;
        return {};
    }
    // The fixtures it is based on go beside the copy, where the shell looks for them.
    std::string folder = source;
    for (int depth = 0; depth < 8; ++depth)
    {
        std::string base = FixtureBase(folder);
        if (base.empty())
            break;
        fs::path at = fs::path(folder).lexically_normal();
        if (!at.has_filename())
            at = at.parent_path();
        folder = (at.parent_path() / base).string();
        if (!PlainName(base) || !fs::is_directory(folder, ec) || !testutil::CopyTree(folder, dir + "/" + base))
        {
            if (error)
                *error = "fixture base missing or not copied: " + folder;
            return {};
        }
    }
    std::string log = LogPath(dir);
    testutil::WriteFile(log, "", 0666);

    using testutil::ShellQuote;
    std::string cmd = "/usr/bin/python3 -I -S " + ShellQuote(shell) + " --fixture " + ShellQuote(copy) +
                      " --dialect " + DialectName(dialect) + " --login " + LoginName(login) +
                      " --password-echo " + PasswordEchoName(passwordEcho) + " --user " + ShellQuote(user) + " --password " +
                      ShellQuote(password) + " --prompt " + ShellQuote(prompt) + " --hostname " +
                      ShellQuote(hostname) + " --banner " + ShellQuote(banner) + " --log " + ShellQuote(log);
    std::string script = "#!/bin/sh\n"
                         "# Scripted router shell; never runs as root.\n"
                         "[ -t 0 ] && stty raw -echo 2>/dev/null\n"
                         "if [ \"$(id -u)\" = 0 ]; then\n"
                         "  exec /usr/bin/setpriv --reuid=" + std::string(kTestUser) + " --regid=" + kTestUser +
                         " --init-groups " + cmd + "\n"
                         "fi\n"
                         "exec " + cmd + "\n";
    std::string path = dir + "/routershell.sh";
    testutil::WriteFile(path, script, 0755);
    return path;
}

void CRouterShellOptions::AddFile(const std::string& dir, const std::string& routerPath, const std::string& data)
{
    namespace fs = std::filesystem;
    std::string rel = routerPath;
    while (!rel.empty() && rel[0] == '/')
        rel.erase(0, 1);
    fs::path full = fs::path(FixtureCopy(dir)) / "files" / rel;
    std::error_code ec;
    fs::create_directories(full.parent_path(), ec);
    testutil::WriteFile(full.string(), data, 0644);
}

void CRouterShellOptions::AddCommand(const std::string& dir, const std::string& commandLine, const std::string& reply,
                                     const std::string& mode)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::path(FixtureCopy(dir)) / "added";
    std::error_code ec;
    fs::create_directories(folder, ec);
    int n = 0;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        ++n;
    std::string name = "added/reply-" + std::to_string(n + 1) + ".txt";
    testutil::WriteFile(FixtureCopy(dir) + "/" + name, reply, 0644);
    std::string commands = FixtureCopy(dir) + "/commands";
    std::string line = commandLine + "\t" + name + (mode.empty() ? std::string() : "\t" + mode) + "\n";
    testutil::WriteFile(commands, testutil::ReadFile(commands) + line, 0644);
}
