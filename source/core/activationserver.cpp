#include "core/activationserver.h"

#include "platform/debugtrace.h"
#include "platform/instancesocket.h"

#include <wx/log.h>

#include <sys/stat.h>

#include <memory>

CActivationServer::CActivationServer(const wxString& topic, Activate activate)
    : m_topic(topic), m_activate(std::move(activate))
{
}

CActivationServer::~CActivationServer()
{
    // The base class closes the socket and removes its file.
}

bool CActivationServer::Listen(const std::string& path, bool takeOver)
{
    if (path.empty())
        return false;
    struct stat st;
    // The server would remove any file in its way: a copy that is not the only one
    // leaves another copy's socket alone.
    if (!takeOver && lstat(path.c_str(), &st) == 0)
        return false;
    wxLogNull quiet;
    if (!Create(wxString::FromUTF8(path)))
        return false;
    m_path = path;
    RestrictSocketFile(path);
    return true;
}

wxConnectionBase* CActivationServer::OnAcceptConnection(const wxString& topic)
{
    const bool accepted = topic == m_topic && m_activate && m_activate();
    DebugTrace(std::string("CActivationServer: ") + (accepted ? "activated" : "refused") + "\n");
    return accepted ? new wxConnection : nullptr;
}

bool CActivationServer::AskToActivate(const std::string& path, const wxString& topic)
{
    if (path.empty())
        return false;
    wxLogNull quiet;
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(
        client.MakeConnection(wxS("localhost"), wxString::FromUTF8(path), topic));
    DebugTrace(std::string("CActivationServer::AskToActivate: ") + (connection ? "accepted" : "not accepted") + "\n");
    if (!connection)
        return false;
    connection->Disconnect();
    return true;
}
