#pragma once

#include <functional>
#include <string>
#include <vector>

// Runs test code in a forked child inside a fresh network namespace (and a private mount
// namespace with its own /sys, so /sys/class/net shows the namespace's interfaces).
// Everything the code sets up there disappears with the child.
namespace netns
{
// Empty when namespaces can be made here, otherwise why not (for GTEST_SKIP).
std::string WhyUnavailable();

// Runs body in the child and hands back what it returned. False (with *error) when the
// namespace could not be made, body threw, or the child did not end within timeoutMs
// (it is killed then).
bool Run(const std::function<std::string()>& body, std::string* result, std::string* error,
         int timeoutMs = 20000);

// In the child: /usr/sbin/ip with these arguments; throws std::runtime_error with its
// output when it fails.
void Ip(const std::vector<std::string>& args);

// In the child: text becomes the child's /etc/hosts (bound over it in the child's mount
// namespace), so its names resolve there and nowhere else; a later call replaces it.
// Throws std::runtime_error when it cannot.
void UseHostsFile(const std::string& text);

// In the child: text becomes the file at target (an existing file, e.g.
// /etc/nsswitch.conf), bound over it like UseHostsFile; a later call replaces it.
void UseFile(const std::string& target, const std::string& text);
} // namespace netns
