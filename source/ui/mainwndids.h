#pragma once

// Command and window identifiers of the main window (the others are the toolkit's stock
// ones: wxID_SAVE, wxID_EXIT, wxID_ABOUT, wxID_CLEAR, wxID_REFRESH).
enum
{
    ID_CONNECTION_WIZARD = 6000,
    ID_NOTEBOOK = 6001,
    ID_OPTIONS = 6002,
    ID_SPEED_HIGH = 6003,
    ID_SPEED_NORMAL = 6004,
    ID_SPEED_SLOW = 6005,
    ID_SHOW_LOG = 6006,
    ID_CONFIGURE = 6007,
    ID_RESTART_ROUTER = 6008,
    ID_SHOW_HELP_PANEL = 6009,
    ID_CHECK_UPDATES = 6011,
    ID_ONLINE_MANUAL = 6012,
    ID_OPT_P2P = 6013,
    ID_OPT_WWW = 6014,
    ID_HOW_TO_TRANSLATE = 6015,
    ID_OPT_CUSTOM = 6016,
    ID_ADVANCED = 6017,
    ID_DONATE = 6018,
    ID_ADD_COMPATIBLE = 6019,
    ID_PERIOD_1MIN = 6020,
    ID_PERIOD_24HOURS = 6030
};
