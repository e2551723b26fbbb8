#pragma once

#include <functional>
#include <string>

// Where a running copy of the program listens for the activation request of a later
// copy: a Unix-domain socket private to the user.

typedef std::function<const char*(const char*)> InstanceEnvReader;

// $XDG_RUNTIME_DIR when it names an existing folder by an absolute path; otherwise
// /tmp/<app>-<uid>, made with mode 0700 when missing. That folder is used only when it
// is a real folder (not a link) owned by this user that no one else may enter. Empty
// when neither can be had.
std::string InstanceSocketFolder(const std::string& app, const InstanceEnvReader& getEnv = InstanceEnvReader());

// The folder above plus "/<app>-<name>.sock"; empty without a folder or when the path
// is too long for a socket address.
std::string InstanceSocketPath(const std::string& app, const std::string& name,
                               const InstanceEnvReader& getEnv = InstanceEnvReader());

// Restricts the socket file to its owner (0600); false when that failed.
bool RestrictSocketFile(const std::string& path);
