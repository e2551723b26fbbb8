#pragma once

#include <string>

// Small helpers shared by the tests.
namespace testutil
{
// A loopback TCP port nobody listens on right now.
int FreePort();
// A fresh private folder under the system temp folder; removed by RemoveTree.
std::string MakeTempDir(const std::string& tag);
void RemoveTree(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data, int mode = 0644);
// Path of a file under tests/.
std::string TestsPath(const std::string& rel);
} // namespace testutil
