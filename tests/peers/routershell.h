#pragma once

#include <string>

// Options of the scripted router shell (routershell.py) behind the daemons, and its
// installation into a peer's temp folder.
struct CRouterShellOptions
{
    enum class Login
    {
        LoginPassword, // "<hostname> login: " then "Password: "
        Password,      // only "Password: "
        None,          // straight to the prompt
        Incorrect      // login and password, always refused
    };
    enum class Dialect
    {
        Fixture, // as the fixture's settings say (Linux when they say nothing)
        Linux,   // "<hostname> login: ", "Login incorrect", sh-like commands
        Vigor    // "Account:", "% Unknown command: LINE" for everything not in the fixture
    };
    enum class PasswordEcho
    {
        None,  // the typed password is not echoed
        Plain, // echoed as typed (some routers do)
        Stars  // one '*' per character
    };

    std::string fixture = "basic"; // folder under tests/fixtures/, or an absolute path
    Dialect dialect = Dialect::Fixture;
    Login login = Login::None;
    PasswordEcho passwordEcho = PasswordEcho::None;
    std::string user = "admin";
    std::string password = "admin";
    std::string prompt = "router# "; // any bytes but NUL (ANSI escapes too)
    std::string hostname = "router";
    std::string banner; // printed first, line ends become CR LF

    // A Vigor shell: fixture "vigor" (or a variant), "Account:" login, prompt "Vigor> ".
    static CRouterShellOptions Vigor(const std::string& fixture = "vigor");

    // Copies the shell and the fixture into dir (as dir/fixture; the fixtures it is based
    // on beside it as dir/NAME), creates the empty dir/received.log and writes
    // dir/routershell.sh, a program without arguments that runs the shell with these
    // options (as the test user when started as root).
    // Returns the script path, or empty with *error set.
    std::string Install(const std::string& dir, std::string* error) const;

    static std::string FixtureCopy(const std::string& dir) { return dir + "/fixture"; }
    static std::string LogPath(const std::string& dir) { return dir + "/received.log"; }
    // Writes a file the shell serves for "cat routerPath" (absolute router path).
    static void AddFile(const std::string& dir, const std::string& routerPath, const std::string& data);
    // Makes the shell answer the command line with reply (line ends become CR LF); mode
    // holds the words of the commands file's third field, e.g. "chunks=4 pause=700".
    // Takes effect from the next command line on.
    static void AddCommand(const std::string& dir, const std::string& commandLine, const std::string& reply,
                           const std::string& mode = std::string());
    static const char* LoginName(Login login);
    static const char* DialectName(Dialect dialect);
    static const char* PasswordEchoName(PasswordEcho echo);
};

// The throwaway login the SSH peer serves and the telnet peer drops root to.
constexpr const char* kTestUser = "velmora-rt";
constexpr const char* kTestUserPassword = "rt-Secret-4711";
// True when the test user exists; *error explains when not.
bool TestUserExists(std::string* error);
