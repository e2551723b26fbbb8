#pragma once

#include <wx/ipc.h>

#include <functional>
#include <string>

// The running copy's end of the activation request: a server on a Unix-domain socket
// that accepts a connection only for its topic, and only when the activation hook says
// it showed the window.
class CActivationServer : public wxServer
{
public:
    // Returns true when the program could be brought to the front.
    typedef std::function<bool()> Activate;

    CActivationServer(const wxString& topic, Activate activate);
    ~CActivationServer() override;

    // Listens on the socket file at path. An existing file there is taken over only
    // when takeOver is set (this copy is the only one running); otherwise the server is
    // not made. The socket file is readable and writable by its owner only.
    bool Listen(const std::string& path, bool takeOver);
    const std::string& GetPath() const { return m_path; }

    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

    // The later copy's side: asks the copy listening at path to show itself. True when
    // it accepted.
    static bool AskToActivate(const std::string& path, const wxString& topic);

private:
    wxString m_topic;
    Activate m_activate;
    std::string m_path;
};
