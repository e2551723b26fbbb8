#pragma once

// wxWidgets set up once per test program, for threads, events and wxString, and a
// wait that dispatches the events of threads started by a test.

#include "peers/testutil.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <functional>
#include <memory>
#include <vector>

class CWxTestEnvironment : public testing::Environment
{
public:
    void SetUp() override { m_init = std::make_unique<wxInitializer>(); }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};
inline testing::Environment* const g_wxTestEnvironment = testing::AddGlobalTestEnvironment(new CWxTestEnvironment);

// Dispatches the pending events and moves what source.PopResult gives into results
// until pred holds or timeoutMs passes.
template <class Source, class Result>
bool DrainUntil(Source& source, std::vector<Result>& results, const std::function<bool()>& pred, int timeoutMs)
{
    for (long long end = testutil::NowMs() + timeoutMs; testutil::NowMs() < end;)
    {
        // through the application: a handler's own call locks up when it has none
        wxTheApp->ProcessPendingEvents();
        Result r;
        while (source.PopResult(r))
            results.push_back(r);
        if (pred())
            return true;
        testutil::SleepMs(5);
    }
    return false;
}
