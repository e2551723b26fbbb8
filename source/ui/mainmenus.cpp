/*
 * Builds the main window's menu bar and toolbar and translates between menu item ids and the
 * seconds they stand for. The period submenu and both period lookups read one table, so an entry
 * added there reaches all three. The speed lookups are a separate pair of switches that must be
 * kept in step with each other. Nothing here handles a command; items and tools carry only ids,
 * and a command such as Save has the same id in the menu and on the toolbar.
 */
#include "ui/mainmenus.h"

#include "ui/mainwndids.h"
#include "ui/toolbarlayout.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

namespace
{
// One entry of the period menu. count is the number shown in the label and seconds is the length
// of the range, so the two must describe the same time: 5 with 300 is five minutes, 4 with 14400
// is four hours.
struct Period
{
    int id;
    int count;
    int64_t seconds;
};

// The order here is the order of the menu. Both ids and seconds have to be unique, because
// PeriodSeconds and PeriodItem stop at the first match.
const Period kPeriods[] = {
    {ID_PERIOD_1MIN, 1, 60},         {ID_PERIOD_1MIN + 1, 5, 300},    {ID_PERIOD_1MIN + 2, 10, 600},
    {ID_PERIOD_1MIN + 3, 30, 1800},  {ID_PERIOD_1MIN + 4, 1, 3600},   {ID_PERIOD_1MIN + 5, 4, 14400},
    {ID_PERIOD_1MIN + 6, 8, 28800},  {ID_PERIOD_1MIN + 7, 12, 43200}, {ID_PERIOD_1MIN + 8, 16, 57600},
    {ID_PERIOD_1MIN + 9, 20, 72000}, {ID_PERIOD_24HOURS, 24, 86400},
};

wxMenu* BuildPeriodMenu()
{
    // The unit words are translated once and reused.
    const wxString minute = _("minute"), minutes = _("minutes"), hour = _("hour"), hours = _("hours");
    wxMenu* menu = new wxMenu;
    for (const Period& p : kPeriods)
    {
        // The unit is not stored but follows from the length: below 3600 seconds the count is in
        // minutes, otherwise in hours. So {1, 60} becomes "1 minute", {30, 1800} "30 minutes" and
        // {1, 3600} "1 hour".
        const wxString& unit = p.seconds < 3600 ? (p.count == 1 ? minute : minutes) : (p.count == 1 ? hour : hours);
        menu->AppendRadioItem(p.id, wxString::Format(wxS("%d "), p.count) + unit);
    }
    return menu;
}

bool LoadPng(const wxString& path, wxBitmap& bitmap)
{
    if (!wxFileName::FileExists(path))
        return false;
    // Keeps wxWidgets from reporting a picture that fails to load; the caller learns of it through
    // the return value alone.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_PNG))
        return false;
    bitmap = wxBitmap(image);
    return bitmap.IsOk();
}
} // namespace

wxMenuBar* BuildMainMenuBar()
{
    wxMenu* file = new wxMenu;
    file->Append(wxID_SAVE, _("Save"), _("Save"));
    file->Append(wxID_EXIT, _("E&xit"), _("Quit"));

    wxMenu* speed = new wxMenu;
    speed->AppendRadioItem(ID_SPEED_HIGH, _("High"));
    speed->AppendRadioItem(ID_SPEED_NORMAL, _("Normal"));
    speed->AppendRadioItem(ID_SPEED_SLOW, _("Slow"));

    wxMenu* view = new wxMenu;
    view->Append(wxID_REFRESH, _("Refresh Now"), _("Refresh Now"));
    view->AppendSubMenu(speed, _("Update Speed"), _("Update Speed"));
    view->AppendSubMenu(BuildPeriodMenu(), _("Show for period"), _("Show for period"));
    view->Append(wxID_CLEAR, _("Clear"), _("Clear"));
    view->AppendSeparator();
    view->Append(ID_SHOW_LOG, _("Log"), _("Application Log"));
    view->Append(ID_SHOW_HELP_PANEL, _("Help Panel"), _("View Help Panel"));

    wxMenu* tools = new wxMenu;
    tools->Append(ID_RESTART_ROUTER, _("&Restart Router"), _("Restart router"));
    tools->Append(ID_CONNECTION_WIZARD, _("&Connection Wizard"), _("Connection Wizard"));
    tools->Append(ID_OPTIONS, _("&Options"), _("Options"));

    wxMenu* help = new wxMenu;
    help->Append(ID_ONLINE_MANUAL, _("Online Manual"), _("Online Manual"));
    help->Append(ID_HOW_TO_TRANSLATE, _("How to translate"), _("Translate Velmora to your languge"));
    help->Append(ID_DONATE, _("Please Donate!"), _("Say thank you to developer"));
    help->Append(ID_ADD_COMPATIBLE, _("Add to Compatible Router List"), _("Add to Compatible Router List"));
    help->Append(ID_CHECK_UPDATES, _("Check for Updates"), _("Check for Updates"));
    help->Append(wxID_ABOUT, _("&About"), _("About"));

    wxMenuBar* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(view, _("&View"));
    bar->Append(tools, _("&Tools"));
    bar->Append(help, _("&Help"));
    return bar;
}

int AddMainTools(wxToolBar* toolbar, const wxString& imagesDir)
{
    int added = 0;
    bool separatorDue = false;
    // Adds one tool, or nothing when its picture does not load. That early return comes before
    // separatorDue is cleared, so a pending separator passes on to the next tool that does load.
    // If the Peer-to-Peer picture is missing, the separator stands before WWW/FTP instead. The
    // test on added prevents a separator at the very start of the bar.
    auto add = [&](const char* file, int id, const wxString& label, const wxString& help, wxItemKind kind) {
        wxBitmap bitmap;
        if (!LoadPng(imagesDir + wxString::FromAscii(file), bitmap))
            return;
        if (separatorDue && added > 0)
            toolbar->AddSeparator();
        separatorDue = false;
        toolbar->AddTool(id, label, bitmap, help, kind);
        ++added;
    };
    add("toolbar_save.png", wxID_SAVE, _("Save"), _("Save"), wxITEM_NORMAL);
    add("toolbar_refresh.png", wxID_REFRESH, _("Refresh"), _("Refresh"), wxITEM_NORMAL);
    add("toolbar_clear.png", wxID_CLEAR, _("Clear"), _("Clear"), wxITEM_NORMAL);
    add("toolbar_advanced.png", ID_ADVANCED, _("Advanced"), _("Advanced"), wxITEM_CHECK);
    separatorDue = true;
    // Check tools that the window keeps exclusive: a radio group would always mark one,
    // and with none of the three options on none is marked.
    add("toolbar_p2p.png", ID_OPT_P2P, _("Peer-to-Peer"), _("Peer-to-Peer optimization"), wxITEM_CHECK);
    add("toolbar_web.png", ID_OPT_WWW, _("WWW/FTP"), _("WWW/FTP, persistent connect optimization"), wxITEM_CHECK);
    add("toolbar_custom.png", ID_OPT_CUSTOM, _("Custom"), _("Custom optimization"), wxITEM_CHECK);
    separatorDue = true;
    add("toolbar_restart.png", ID_RESTART_ROUTER, _("Restart router"), _("Restart router"), wxITEM_NORMAL);
    // Tools added to a wxToolBar take effect with Realize, so it follows the last add.
    toolbar->Realize();
    toolbarlayout::KeepOwnWidths(toolbar);
    return added;
}

int64_t SpeedInterval(int id)
{
    switch (id)
    {
    case ID_SPEED_HIGH:
        return 1;
    case ID_SPEED_SLOW:
        return 30;
    // ID_SPEED_NORMAL comes through here as well, which makes 10 seconds both its value and the
    // fallback.
    default:
        return 10;
    }
}

int SpeedItem(int64_t interval)
{
    switch (interval)
    {
    case 1:
        return ID_SPEED_HIGH;
    case 10:
        return ID_SPEED_NORMAL;
    case 30:
        return ID_SPEED_SLOW;
    // An interval such as 15 belongs to no item. SpeedItem and SpeedInterval are therefore inverse
    // only for 1, 10 and 30.
    default:
        return 0;
    }
}

int64_t PeriodSeconds(int id)
{
    for (const Period& p : kPeriods)
        if (p.id == id)
            return p.seconds;
    return 0;
}

int PeriodItem(int64_t seconds)
{
    // Only exact lengths match: 300 gives ID_PERIOD_1MIN + 1, while 301 gives 0.
    for (const Period& p : kPeriods)
        if (p.seconds == seconds)
            return p.id;
    return 0;
}
