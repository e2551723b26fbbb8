#include "logic/pollingtask.h"

#include "core/ipropstorage.h"
#include "logic/iguibind.h"
#include "logic/resourcenames.h"

#include <wx/intl.h>

#include <algorithm>

CPollingTask::CPollingTask(int requestCode, int levelCode, IGUIBind* observer, int64_t period, int propertyId,
                           IPropStorage* store)
    : m_requestCode(requestCode), m_levelCode(levelCode), m_period(period), m_propertyId(propertyId),
      m_store(store), m_observer(observer)
{
}

void CPollingTask::SetMaximum(unsigned maximum)
{
    m_maximum = maximum;
    if (m_observer)
        m_observer->OnMaximum(maximum);
}

void CPollingTask::UpdateProperty()
{
    if (m_store)
        m_store->GetProperty(m_propertyId, m_property);
    // Copied first: the observer may register tasks and so move this one.
    IGUIBind* observer = m_observer;
    const uint8_t warning = m_property.m_warnLevel, alarm = m_property.m_alarmLevel;
    if (observer)
    {
        observer->OnWarningLevel(warning);
        observer->OnAlarmLevel(alarm);
    }
}

uint8_t CPollingTask::Percent(uint64_t value, uint64_t maximum)
{
    if (maximum == 0)
        return 0;
    return static_cast<uint8_t>(std::min<uint64_t>(value * 100 / maximum, 255));
}

uint8_t CPollingTask::GetPercent() const
{
    return Percent(m_value, m_maximum);
}

wxString CPollingTask::GetLevelText() const
{
    wxString text = GetPropertyName(m_propertyId) + wxS(": ");
    if (m_maximum == 0)
        return text + _("n/a");
    if (m_propertyId == PROP_CPU)
        return text + wxString::Format(wxS("%u%%"), unsigned(GetPercent()));
    return text + wxString::Format(wxS("%u/%u [%u%%]"), m_value, m_maximum, unsigned(GetPercent()));
}
