#pragma once

#include <wx/string.h>

#include <cstdint>

// One entry of the application log. An entry without text records a reaction: it is
// shown with the resource's name as source and the reaction's name as text.
class CAppLogEntry
{
public:
    CAppLogEntry() = default;
    explicit CAppLogEntry(const wxString& text) : m_text(text) {}
    CAppLogEntry(int propertyId, int reaction, const wxString& text = wxString())
        : m_propertyId(propertyId), m_reaction(reaction), m_text(text)
    {
    }

    // "Status", "Application" or the resource's name (translated).
    wxString GetSourceText() const;
    // The text, or the reaction's name when there is none.
    wxString GetEventText() const;

    bool m_status = false;      // a line of the periodic status report
    bool m_notSaved = false;    // not written to the log file
    bool m_mailed = false;      // went out in a sent mail
    bool m_mailPending = false; // part of the mail in progress
    int64_t m_time = 0;         // seconds since 1970, set when the entry is added
    int m_propertyId = 0;       // cPanelType of a reaction entry
    int m_reaction = 0;         // cReaction of a reaction entry
    wxString m_text;
};
