// CGUILogic: the notification mail.
#include "logic/guilogic.h"

void CGUILogic::StartMailClient()
{
}

void CGUILogic::StopMailClient()
{
}

void CGUILogic::SendMailIfDue()
{
}

void CGUILogic::OnMailSent()
{
}
