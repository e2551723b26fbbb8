#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads a whole file (also /proc and /sys files, whose size is not known beforehand).
// False when it cannot be opened or read, or when it holds more than limit bytes.
bool ReadWholeFile(const std::string& path, std::string* out, size_t limit = 16u << 20);

// The target of a symbolic link; false when path is not a readable link.
bool ReadLinkTarget(const std::string& path, std::string* target);

// Exactly `digits` hex digits (at most 8), as /proc/net files write numbers.
bool ParseHexDigits(const std::string& text, size_t digits, uint32_t* value);
