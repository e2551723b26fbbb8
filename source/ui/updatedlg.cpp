/*
 * Builds a small dialog with a version and a download link and makes it wide enough for its title.
 * A click on the link arrives in OnLink, which passes the address to the opener if one is set and
 * otherwise leaves it to the control.
 */
#include "ui/updatedlg.h"

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gbsizer.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

CUpdateDlg::CUpdateDlg(const wxString& version, const wxString& address)
    : wxDialog(nullptr, wxID_ANY, _("An update is available"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, wxS("dialog"))
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    wxGridBagSizer* grid = new wxGridBagSizer(10, 10);
    grid->Add(new wxStaticText(this, wxID_ANY, _("To Version:"), wxDefaultPosition, wxDefaultSize, 0,
                               wxS("staticText")),
              wxGBPosition(0, 0), wxDefaultSpan, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(this, wxID_ANY, version, wxDefaultPosition, wxDefaultSize, 0, wxS("staticText")),
              wxGBPosition(0, 1), wxDefaultSpan, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    m_link = new wxHyperlinkCtrl(this, wxID_ANY, _("Click here to download update"), address, wxDefaultPosition,
                                 wxDefaultSize, wxHL_DEFAULT_STYLE, wxS("hyperlink"));
    grid->Add(m_link, wxGBPosition(1, 0), wxGBSpan(1, 2), wxALIGN_CENTER_HORIZONTAL);
    top->Add(grid, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    // A spacer 5 pixels high whose width of 200 also sets a least width for the content.
    top->Add(200, 5);
    wxStdDialogButtonSizer* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    SetSizer(top);
    // Wide enough for the title beside the window manager's buttons.
    wxFont titleFont = GetFont();
    // Changes the copy only; the dialog keeps its own font.
    titleFont.MakeBold();
    int width = 0, height = 0;
    GetTextExtent(GetTitle(), &width, &height, nullptr, nullptr, &titleFont);
    const int titleWidth = width + 140;
    // Fit goes by the sizer's minimum and knows nothing of the title, so this has to come first. A
    // title of 180 pixels asks for 320, and wider content still wins.
    top->SetMinSize(wxSize(std::max(titleWidth, top->GetMinSize().GetWidth()), -1));
    Fit();
    Centre(wxBOTH);
    // Asked for once shown: the toolkit marks only a mapped window, and it yields to the
    // running event loop.
    CallAfter([this] {
        if (wxEventLoopBase::GetActive())
            RequestUserAttention();
    });

    m_link->Bind(wxEVT_HYPERLINK, &CUpdateDlg::OnLink, this);
}

void CUpdateDlg::OnLink(wxHyperlinkEvent& event)
{
    // Without Skip the event counts as handled, which keeps the control from opening the browser
    // as well; the opener's result is not used.
    if (m_opener)
        m_opener(event.GetURL());
    else
        event.Skip();
}
