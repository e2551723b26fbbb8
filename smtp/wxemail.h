#pragma once

#include "smtp/wxmime.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <ctime>
#include <memory>
#include <ostream>
#include <vector>

// A mail with its recipients by delivery status, encoded as a MIME message.
class wxEmailMessage
{
public:
    enum RecipientList { LIST_FAILED = 0, LIST_DEFERRED = 1, LIST_ACCEPTED = 2, LIST_SENT = 3 };

    wxEmailMessage(const wxString& subject, const wxString& body, const wxString& sender);

    const wxString& GetSender() const { return m_sender; }
    void AddTo(const wxString& address) { m_to.Add(address); }
    void AddCc(const wxString& address) { m_cc.Add(address); }
    void AddPending(const wxString& address) { m_pending.Add(address); }
    const wxArrayString& GetPending() const { return m_pending; }
    const wxArrayString& GetList(RecipientList which) const { return m_lists[which]; }
    void AddAlternative(std::unique_ptr<wxMimePart> part) { m_alternatives.push_back(std::move(part)); }
    void AddAttachment(std::unique_ptr<wxMimePart> part) { m_attachments.push_back(std::move(part)); }

    // Moves a pending address to the list of that status; other addresses are ignored.
    void OnRecipientStatus(int status, const wxString& address);
    // After a dialogue: 0 failed, 1 retry, 3 sent.
    void OnMessageStatus(int status);

    // The whole DATA text, ending with the ".\r\n" line; boundaries from the local time now.
    void Encode(std::ostream& out) const;
    void Encode(std::ostream& out, std::time_t now) const;

private:
    void MoveAll(wxArrayString& from, wxArrayString& to);

    wxString m_subject;
    wxString m_body;
    wxString m_sender;
    wxArrayString m_to;
    wxArrayString m_cc;
    wxArrayString m_pending;
    wxArrayString m_lists[4];
    std::vector<std::unique_ptr<wxMimePart>> m_alternatives;
    std::vector<std::unique_ptr<wxMimePart>> m_attachments;
};
