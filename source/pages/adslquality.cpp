/*
 * Turns an attenuation or a margin into a translated quality word and a problem flag by walking
 * ascending upper limits, so the first limit not exceeded decides.
 */
#include "pages/adslquality.h"

#include <wx/intl.h>

CADSLQuality CADSLQuality::Attenuation(unsigned long db)
{
    CADSLQuality q;
    if (db == 0)
        q.m_word = _("Bad. Will experience connectivity issues"); // no reading, not a problem
    else if (db <= 20)
        q.m_word = _("Outstanding");
    else if (db <= 30)
        q.m_word = _("Excellent");
    else if (db <= 40)
        q.m_word = _("Very good");
    else if (db <= 50)
        q.m_word = _("Good");
    else if (db <= 60)
    {
        q.m_word = _("Poor. May experience connectivity issues");
        q.m_problem = true;
    }
    else
    {
        q.m_word = _("Bad. Will experience connectivity issues");
        q.m_problem = true;
    }
    return q;
}

// A higher margin is better, the reverse of Attenuation: 5 is still a problem, 6 is Fair and 29 is
// Outstanding. A margin of 0 counts as a problem here.
CADSLQuality CADSLQuality::Margin(unsigned long db)
{
    CADSLQuality q;
    if (db <= 5)
    {
        q.m_word = _("Bad. Will experience no synch or intermittent synch problems");
        q.m_problem = true;
    }
    else if (db <= 10)
        q.m_word = _("Fair");
    else if (db <= 20)
        q.m_word = _("Good");
    else if (db <= 28)
        q.m_word = _("Excellent");
    else
        q.m_word = _("Outstanding");
    return q;
}
