#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Runs argv[0] (an absolute path) with the given arguments, without a shell: stdin is
// /dev/null, stdout and stderr are captured together into *output (at most maxOutput
// bytes; the rest is read and dropped). idle, when given, is called while the program
// runs, at least once; when it throws, the program is killed and the exception passes
// on. A program still running after timeoutMs is killed. Returns its exit status, or
// -1 when it could not be started, was killed or ran out of time.
int RunAndCapture(const std::vector<std::string>& argv, std::string* output, int timeoutMs,
                  const std::function<void()>& idle = std::function<void()>(),
                  size_t maxOutput = 4u << 20);
