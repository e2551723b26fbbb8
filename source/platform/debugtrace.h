#pragma once

#include <string>

// Development traces; written to the standard error stream when VELMORA_TRACE is set.
void DebugTrace(const std::string& text);
bool DebugTraceEnabled();
