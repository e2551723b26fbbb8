#pragma once

#include <string>
#include <vector>

// One point of the Bandwidth page's round-trip graph from the router's own ping.
struct CPingFigure
{
    unsigned rtt = 0;    // whole milliseconds
    unsigned jitter = 0; // maximum minus minimum, whole milliseconds
    bool unknownHost = false; // the host could not be found: both 0
};

// Reads the output of the router's "ping -c N host": a figure for each summary of a
// ping without loss (its PING line, "N packets transmitted, N packets received" and
// "round-trip min/avg/max = a/b/c ms"), and a zero figure where the host is unknown,
// after which nothing more is read.
class CPingSummary
{
public:
    static std::vector<CPingFigure> Read(const std::string& output);

    // Times over this many milliseconds give a figure of 0 and 0.
    static constexpr double kLongest = 3600.0;
};
