#pragma once

// Kept apart from the logic tests' helpers, which set wxWidgets up for their program:
// the window tests run their own application object.

#include "core/conparams.h"
#include "core/rtexception.h"
#include "session/command.h"
#include "session/commandresult.h"
#include "session/ilinkworker.h"

#include <set>
#include <string>
#include <vector>

// A worker without a thread: the test feeds its results and reads its requests.
class CFakeLinkWorker : public ILinkWorker
{
public:
    explicit CFakeLinkWorker(std::set<CFakeLinkWorker*>* alive) : m_alive(alive) { m_alive->insert(this); }
    ~CFakeLinkWorker() override { m_alive->erase(this); }

    void Start(const CConParams& p) override
    {
        params = p;
        started = true;
        running = !failStart;
        if (failStart)
            throw CRTException(RTE_SETUP);
    }
    void Stop() override
    {
        stopped = true;
        running = false;
    }
    bool IsRunning() const override { return running; }
    // Like the real worker, the transcript is there once the worker has ended.
    std::string GetLastText() const override { return stopped ? transcript : std::string(); }

    void Result(int code, int value = 0, const std::string& text = std::string(), int value2 = 0, int param = 0)
    {
        CCommandResult r(code, param);
        r.m_value = value;
        r.m_value2 = value2;
        r.m_text = text;
        PushResult(r);
    }
    // Takes every waiting request.
    std::vector<CCommand> Take()
    {
        std::vector<CCommand> out;
        CCommand c;
        while (PopCommand(c))
            out.push_back(c);
        return out;
    }
    static std::vector<int> Codes(const std::vector<CCommand>& commands)
    {
        std::vector<int> codes;
        for (const CCommand& c : commands)
            codes.push_back(c.m_code);
        return codes;
    }

    CConParams params;
    bool started = false, stopped = false, running = false, failStart = false;
    std::string transcript = "login: admin\r\nrouter# ";

private:
    std::set<CFakeLinkWorker*>* m_alive;
};
