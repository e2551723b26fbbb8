#pragma once

#include "platform/netadapter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The Ethernet-type interfaces (type 1 under sysClassNet) of the current network
// namespace in interface-index order, with their IPv4 addresses, hardware addresses and
// default gateways. Empty when the system cannot be asked.
std::vector<CNetAdapter> ListEthernetAdapters(const std::string& sysClassNet = "/sys/class/net",
                                              const std::string& procNetRoute = "/proc/net/route");

// The default routes of a /proc/net/route text (destination and mask 0, up, through a
// gateway) as {interface, gateway in host byte order}, in the order listed. Lines that
// do not parse are skipped.
std::vector<std::pair<std::string, uint32_t>> ParseDefaultRoutes(const std::string& text);

// A name that can be a network interface: 1 to 15 characters, none of them '/', blank
// or control, and not "." or "..".
bool IsValidInterfaceName(const std::string& name);

// Dotted IPv4 text of a host-order address, and the strict reverse (four decimal parts
// 0-255, nothing else); ParseIPv4 leaves *ip alone and returns false on anything else.
std::string FormatIPv4(uint32_t ip);
bool ParseIPv4(const std::string& text, uint32_t* ip);
