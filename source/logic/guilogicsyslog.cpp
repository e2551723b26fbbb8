// CGUILogic: the syslog server and the handling of its messages.
#include "logic/guilogic.h"

void CGUILogic::CreateSyslogServer()
{
}

void CGUILogic::StopSyslogServer()
{
}

void CGUILogic::ProcessSyslogMessages()
{
}
