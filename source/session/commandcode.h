#pragma once

// Codes of requests and results between the monitoring logic and the link worker.
enum cCommandCode
{
    CMD_NONE = 0,
    CMD_STOP = 1,               // ends the worker; discards the pending requests
    CMD_QUEUE_EMPTY = 2,        // result: the worker emptied its request queue
    CMD_NAT_MAX = 3,
    CMD_NAT_USED = 4,
    CMD_MEM_TOTAL = 5,
    CMD_MEM_USED = 6,
    CMD_ROUTE_MAX = 7,
    CMD_ROUTE_USED = 8,
    CMD_CPU_USAGE = 9,
    CMD_RUN_SCRIPT = 10,
    CMD_CONN_LIST = 11,
    CMD_SYSLOG_MESSAGE = 12,    // result made by the syslog server
    CMD_IF_STATS = 13,
    CMD_ARP_TABLE = 14,
    CMD_WIRELESS_STATUS = 15,
    CMD_WIRELESS_UI = 16,
    CMD_WIRELESS_APPLY = 17,
    CMD_IFCONFIG = 18,
    CMD_ROUTE_TABLE = 19,
    CMD_WAN_IP = 20,
    CMD_PORT_FORWARD_STATE = 21,
    CMD_ROUTER_MAC = 22,
    CMD_MAC_FILTER_STATE = 23,
    CMD_NF_TIMEOUTS = 24,
    CMD_ADSL_STATS = 25,
    CMD_ADSL_UI = 26,
    CMD_ADSL_EXEC = 27,
    CMD_KERNEL_VERSION = 28,
    CMD_ROUTE_FLUSH = 29,
    CMD_RUN_COMMAND = 30,
    CMD_PROCESS_LIST = 31,
    CMD_WIRELESS_CLIENT = 32,
    CMD_RESOURCE_STATE = 33,
    CMD_CAPABILITIES = 34,
    CMD_INIT_DONE = 35
};
