#pragma once

#include <string>
#include <vector>

// XDG autostart entries: desktop entry files under $XDG_CONFIG_HOME/autostart.

// $XDG_CONFIG_HOME when it is an absolute path, otherwise $HOME/.config (the home folder
// from the password database when HOME is not set); empty when neither is known.
std::string XdgConfigHome();
// XdgConfigHome()/autostart/<name>.desktop; empty when there is no configuration home.
std::string AutostartEntryPath(const std::string& name);

// One argument written for an Exec value: double-quoted with '"', '`', '$' and '\'
// escaped, '%' doubled, then the string escapes of desktop entries applied ('\' and
// tab, line feed and carriage return). False for text an entry cannot hold: other
// control characters or invalid UTF-8.
bool QuoteExecArgument(const std::string& arg, std::string* quoted);
// The inverse for a whole Exec value as it stands in the file: the arguments, with
// "%%" read as '%' and other field codes dropped. False for an unterminated quote, an
// unknown escape or an empty command.
bool SplitExecValue(const std::string& value, std::vector<std::string>* args);

// Writes an application entry (Type, Name, Exec) atomically: a temporary file in the
// same folder, synced, then renamed over path. Missing folders are made with mode 0700.
bool WriteDesktopEntry(const std::string& path, const std::string& appName, const std::string& exec);
// The Exec value of the entry's "Desktop Entry" group; false when the file cannot be
// read, has no Exec key or is marked Hidden=true.
bool ReadDesktopEntryExec(const std::string& path, std::string* exec);

// This program's executable, from /proc/self/exe; empty when it cannot be read.
std::string CurrentExecutablePath();

// Removes the entry; true when it is gone (also when it was never there).
bool RemoveDesktopEntry(const std::string& path);
