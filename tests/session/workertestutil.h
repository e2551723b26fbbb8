#pragma once

// What the link worker tests share: wxWidgets set up once for threads and events, an
// event sink that drains the worker's results on the test thread, and a worker whose
// session runs over a fake link.

#include "fakelink.h"
#include "peers/testutil.h"
#include "peers/wxtestenvironment.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/linkevents.h"
#include "session/linktorouter.h"
#include "session/telnetlink.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include <functional>
#include <memory>
#include <vector>

// Receives the worker's events on the test thread.
class CEventSink : public wxEvtHandler
{
public:
    CEventSink()
    {
        Bind(wxEVT_LINK_RESULT, [this](wxThreadEvent& e) { events.push_back(e.GetId()); });
        Bind(wxEVT_LINK_THREAD_EXIT, [this](wxThreadEvent& e) {
            exitCode = e.GetInt();
            exitSerial = static_cast<uint64_t>(e.GetExtraLong());
            exited = true;
        });
    }

    // Dispatches events and drains the worker's results until pred holds.
    bool WaitFor(CLinkToRouter& worker, const std::function<bool()>& pred, int timeoutMs = 60000)
    {
        return DrainUntil(worker, results, pred, timeoutMs);
    }
    // Codes of the results so far, without the queue-empty reports.
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const CCommandResult& r : results)
            if (r.m_code != CMD_QUEUE_EMPTY)
                codes.push_back(r.m_code);
        return codes;
    }
    const CCommandResult* Find(int code) const
    {
        for (const CCommandResult& r : results)
            if (r.m_code == code)
                return &r;
        return nullptr;
    }
    size_t QueueEmpties() const
    {
        size_t n = 0;
        for (const CCommandResult& r : results)
            n += r.m_code == CMD_QUEUE_EMPTY;
        return n;
    }

    std::vector<int> events;
    std::vector<CCommandResult> results;
    bool exited = false;
    int exitCode = -1;
    uint64_t exitSerial = 0;
};

// A worker whose session runs over a fake link (the worker owns it).
class CFakeWorker : public CLinkToRouter
{
public:
    CFakeWorker(wxEvtHandler* target, CFakeLink* link) : CLinkToRouter(target), m_link(link) {}
    ~CFakeWorker() override { Stop(); }

protected:
    std::unique_ptr<ILink> CreateLink() override { return std::unique_ptr<ILink>(m_link); }

private:
    CFakeLink* m_link;
};

// A real worker whose link gives up on a reply at the given bounds.
class CBoundedWorker : public CLinkToRouter
{
public:
    CBoundedWorker(wxEvtHandler* target, size_t maxReplyBytes, int maxReplyMs)
        : CLinkToRouter(target), m_maxBytes(maxReplyBytes), m_maxMs(maxReplyMs)
    {
    }
    ~CBoundedWorker() override { Stop(); }

protected:
    std::unique_ptr<ILink> CreateLink() override
    {
        auto link = std::make_unique<CTelnetLink>();
        link->SetReplyLimits(m_maxBytes, m_maxMs);
        return link;
    }

private:
    size_t m_maxBytes;
    int m_maxMs;
};
