/*
 * Turns a ping verdict into its effect: a router reboot, a command set, a shell script or a local
 * program, the last three followed by a log entry. Everything goes out through the functions in
 * m_targets, so Run itself does not depend on the logic. A function that is not set is skipped,
 * and an action without a case, such as 0, does nothing.
 */
#include "pages/pingactions.h"

#include "core/xmldoc.h"
#include "logic/applogentry.h"
#include "logic/guilogic.h"

#include <wx/ffile.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

// The lambdas keep a reference to logic, so it must outlive the returned targets and the object
// that holds them.
CPingActions::Targets CPingActions::ForLogic(CGUILogic& logic)
{
    Targets t;
    t.reboot = [&logic](const wxString& reason) { logic.Reboot(reason); };
    t.sendExec = [&logic](const wxString& exec) { logic.SendExecXml(exec, false); };
    t.sendScript = [&logic](const wxString& script) { logic.SendShellScript(script, 0); };
    t.log = [&logic](const wxString& text) { logic.AddAppLogEntry(CAppLogEntry(text), 0); };
    t.start = &CPingActions::StartProgram;
    return t;
}

wxString CPingActions::ReconnectExec()
{
    CXMLDoc doc;
    doc.AddElement("exec");
    doc.AddElement("exec_item", "connection --up", true);
    doc.SetAttribute(XML_CHILD, "id", "start");
    doc.SetAttribute(XML_CHILD, "value", "");
    return wxString::FromUTF8(doc.GetDocument().c_str());
}

bool CPingActions::ReadScript(const wxString& path, wxString& text)
{
    // wx would otherwise report a failed open itself; here the return value tells the caller,
    // which logs the failure.
    wxLogNull quiet;
    wxFFile file(path, "r");
    std::string bytes;
    if (!file.IsOpened())
        return false;
    char buffer[4096];
    size_t got = 0;
    while ((got = file.Read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    if (file.Error())
        return false;
    // Latin-1 maps each byte to one character, so no byte of the script can fail the conversion,
    // and the explicit length keeps what follows a zero byte. The output is written only here,
    // once the whole file has been read.
    text = wxString(bytes.c_str(), wxConvISO8859_1, bytes.size());
    return true;
}

bool CPingActions::StartProgram(const std::vector<wxString>& argv)
{
    if (argv.empty())
        return false;
    std::vector<const wchar_t*> args;
    for (const wxString& a : argv)
        args.push_back(a.wc_str());
    // wxExecute finds the end of the argument array by this null pointer.
    args.push_back(nullptr);
    wxLogNull quiet;
    return wxExecute(args.data(), wxEXEC_ASYNC) > 0;
}

void CPingActions::Run(const CPingVerdict& verdict)
{
    const wxString& host = verdict.m_host;
    switch (verdict.m_action)
    {
    case CPingHosts::ACTION_REBOOT:
        if (m_targets.reboot)
            m_targets.reboot(_("Router rebooted by Ping, host:") + host);
        break;
    case CPingHosts::ACTION_RECONNECT:
        if (m_targets.sendExec)
            m_targets.sendExec(ReconnectExec());
        if (m_targets.log)
            m_targets.log(_("Ping Modem reconnect Action fired, host:") + host + _("Done!"));
        break;
    case CPingHosts::ACTION_SCRIPT:
    {
        wxString text = _("Ping Script Action fired, host:") + host + wxS(". ");
        wxString script;
        // The checks end in exactly one of four outcomes, and only a script with content is sent.
        if (verdict.m_file.empty())
            text += _("Failed, empty file path.");
        else if (!ReadScript(verdict.m_file, script))
            text += _("Failed");
        else if (script.empty())
            text += _("Failed, empty script file.");
        else
        {
            if (m_targets.sendScript)
                m_targets.sendScript(script);
            text += _("Done!");
        }
        if (m_targets.log)
            m_targets.log(text);
        break;
    }
    case CPingHosts::ACTION_RUN:
    {
        wxString text = _("Ping Run Action fired,, host:") + host + wxS(". ");
        if (verdict.m_file.empty())
            text += _("Failed, empty file path");
        else if (m_targets.start && m_targets.start({verdict.m_file}))
            text += _("Done!");
        else
            text += _("Failed");
        if (m_targets.log)
            m_targets.log(text);
        break;
    }
    default:
        break;
    }
}
