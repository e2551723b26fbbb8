#include "peers/routershell.h"

#include "peers/testutil.h"

#include <pwd.h>
#include <unistd.h>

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
    std::string log = LogPath(dir);
    testutil::WriteFile(log, "", 0666);

    using testutil::ShellQuote;
    std::string cmd = "/usr/bin/python3 -I -S " + ShellQuote(shell) + " --fixture " + ShellQuote(copy) +
                      " --login " + LoginName(login) + " --user " + ShellQuote(user) + " --password " +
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
