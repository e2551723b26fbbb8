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
        Incorrect      // login and password, always "Login incorrect"
    };

    std::string fixture = "basic"; // folder under tests/fixtures/, or an absolute path
    Login login = Login::None;
    std::string user = "admin";
    std::string password = "admin";
    std::string prompt = "router# ";
    std::string hostname = "router";
    std::string banner; // printed first, line ends become CR LF

    // Copies the shell and the fixture into dir (as dir/fixture), creates the empty
    // dir/received.log and writes dir/routershell.sh, a program without arguments that
    // runs the shell with these options (as the test user when started as root).
    // Returns the script path, or empty with *error set.
    std::string Install(const std::string& dir, std::string* error) const;

    static std::string FixtureCopy(const std::string& dir) { return dir + "/fixture"; }
    static std::string LogPath(const std::string& dir) { return dir + "/received.log"; }
    // Writes a file the shell serves for "cat routerPath" (absolute router path).
    static void AddFile(const std::string& dir, const std::string& routerPath, const std::string& data);
    static const char* LoginName(Login login);
};

// The throwaway login the SSH peer serves and the telnet peer drops root to.
constexpr const char* kTestUser = "velmora-rt";
constexpr const char* kTestUserPassword = "rt-Secret-4711";
// True when the test user exists; *error explains when not.
bool TestUserExists(std::string* error);
