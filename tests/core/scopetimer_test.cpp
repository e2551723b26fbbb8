#include "core/scopetimer.h"

#include <gtest/gtest.h>
#include <wx/log.h>

namespace
{
class CaptureLog : public wxLog
{
public:
    wxString m_text;

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override { m_text += msg; }
};
} // namespace

TEST(ScopeTimer, WritesItsNameAndTheTimeWhenItEnds)
{
    CaptureLog* capture = new CaptureLog;
    wxLog* old = wxLog::SetActiveTarget(capture);
    {
        CScopeTimer timer("CConnectionsTab::DoSort");
    }
    wxLog::FlushActive();
    const wxString text = capture->m_text;
    wxLog::SetActiveTarget(old);
    delete capture;
    EXPECT_TRUE(text.StartsWith("CConnectionsTab::DoSort, time: ")) << text;
    EXPECT_TRUE(text.EndsWith("\n")) << text;
}
