#pragma once

#include "core/listeningprogram.h"
#include "core/macentry.h"

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

// Facts about this PC: its Ethernet adapters (in interface-index order), the programs
// listening on TCP ports, the output of its network commands and the autostart entry.
// Failing system calls give empty results.

// The first default gateway of the first Ethernet adapter that has one; empty when none.
std::string GetDefaultGateway();
// The first IPv4 address of every Ethernet adapter that has one.
std::vector<std::string> GetLocalIPs();
// The hardware address ("%2.2X" pairs joined by ':') of every Ethernet adapter that has
// an IPv4 address and a 6-byte hardware address; all hours allowed, scheduling off.
std::vector<CMACEntry> GetLocalMACs();
// The first local IPv4 address (adapters in order, each adapter's addresses in order)
// whose network, by its netmask, holds routerAddress; empty when none does or
// routerAddress is not a dotted IPv4 address.
wxString GetLocalIPFor(const wxString& routerAddress);
// Programs listening on TCP on all addresses or on the address GetLocalIPFor gives;
// one record per port and program.
std::vector<CListeningProgram> GetListeningPrograms(const wxString& routerAddress);

// "ip address show" and "ip route show", lines joined with line feeds. One command at a
// time: a call while one runs (from the idle handler) throws CRTException(RTE_SOCKET).
wxString GetIpconfigOutput();
wxString GetRoutePrintOutput();
// Called over and over while a command runs (the GUI lets its events through here).
void SetCommandIdleHandler(const std::function<void()>& handler);

// The per-user autostart entry "velmora.desktop", which starts this executable with --s.
bool IsAutostartEnabled();
// Writes (on) or removes (off) the entry; true when that worked. Failures change nothing.
bool SetAutostart(bool on);
