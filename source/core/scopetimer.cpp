#include "core/scopetimer.h"

#include <wx/log.h>

CScopeTimer::CScopeTimer(const std::string& name) : m_name(name), m_start(std::chrono::steady_clock::now())
{
}

CScopeTimer::~CScopeTimer()
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
    wxLogDebug("%s, time: %d\n", m_name.c_str(), static_cast<int>(ms));
}
