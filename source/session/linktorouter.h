#pragma once

#include "core/conparams.h"
#include "session/ilinkworker.h"

#include <wx/thread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class ILink;
class wxEvtHandler;

// The link worker: a joinable thread that owns one router session, reports its start-up,
// serves the requests pushed into its queue and posts every result to its target.
class CLinkToRouter : public wxThread, public ILinkWorker
{
public:
    explicit CLinkToRouter(wxEvtHandler* target);
    ~CLinkToRouter() override;

    // Starts the thread for this connection record; throws RTE_SETUP when it cannot.
    void Start(const CConParams& params) override;
    // Asks the thread to end and waits for it (about 10 s at most for the request in
    // hand, then the join).
    void Stop() override;
    bool IsRunning() const override { return m_running.load(); }
    // The session transcript as it was when the thread ended.
    std::string GetLastText() const override;
    wxString GetExitDetail() const override;

    static const size_t kLastTextMax = 8191;

protected:
    ExitCode Entry() override;
    bool TestDestroy() override;
    // The router link the thread uses; tests put their own in.
    virtual std::unique_ptr<ILink> CreateLink();

private:
    CConParams m_params;
    wxEvtHandler* m_target;
    std::atomic<bool> m_running;
    std::atomic<bool> m_stop;
    bool m_started;
    mutable std::mutex m_lastLock;
    std::string m_lastText;
    wxString m_exitDetail;
};
