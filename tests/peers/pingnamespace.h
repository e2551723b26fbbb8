#pragma once

#include <functional>
#include <string>

// ICMP set-ups inside a private network namespace (see netnamespace.h): loopback up,
// and the echo settings of that namespace only.
namespace pingns
{
struct Setup
{
    bool widenGroups = false;  // ping_group_range "0 2147483647": datagram sockets for all
    bool ignoreEchoes = false; // icmp_echo_ignore_all 1: nothing answers
    bool unprivileged = false; // body runs as nobody, without CAP_NET_RAW
};

// Runs body in the namespace with the set-up applied; as netns::Run.
bool Run(const Setup& setup, const std::function<std::string()>& body, std::string* result,
         std::string* error, int timeoutMs = 20000);
} // namespace pingns
