#include "dialogs/conectwizard.h"

#include "core/localpc.h"
#include "core/rtexception.h"
#include "dialogs/conparaminputpage.h"
#include "dialogs/routeraddressinputpage.h"
#include "dialogs/sshparaminputpage.h"
#include "dialogs/wizardinput.h"
#include "session/hostkeychangedexception.h"
#include "session/hostkeystore.h"
#include "session/routertext.h"
#include "session/rsshsocket.h"
#include "session/rtelnetsocket.h"
#include "session/telnetlink.h"
#include "ui/telnetwindow.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <new>

wxBEGIN_EVENT_TABLE(CConectWizard, wxWizard)
    EVT_BUTTON(wxID_BACKWARD, CConectWizard::OnBack)
wxEND_EVENT_TABLE()

namespace
{
wxBitmap SidePicture(const wxString& imagesDir)
{
    const wxString path = imagesDir + wxS("wizard.png");
    if (imagesDir.empty() || !wxFileName::FileExists(path))
        return wxNullBitmap;
    wxLogNull quiet;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_PNG))
        return wxNullBitmap;
    return wxBitmap(image);
}
} // namespace

CConectWizard::CConectWizard(wxWindow* parent, const wxString& imagesDir)
    : wxWizard(parent, wxID_ANY, _("Router connection Wizard"), SidePicture(imagesDir))
{
    m_hooks.message = [this](const wxString& text, const wxString& caption, long style) {
        return wxMessageBox(text, caption, style, this);
    };
    m_hooks.problem = [](int kind, int code, const wxString& message, const wxString& transcript) {
        // (the message is the window's title: one line)
        wxString title = message;
        title.Replace(wxS("\n"), wxS(" "));
        CTelnetWindow window(kind, code, title, transcript);
        window.ShowModal();
    };
    m_hooks.chooseFile = [this](const wxString& title, const wxString& current) {
        wxFileDialog dialog(this, title, wxFileName(current).GetPath(), wxString(), wxS("*.*"),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
    };
    m_hooks.link = [] { return std::unique_ptr<ILink>(new CTelnetLink); };
    m_hooks.defaultGateway = [] { return ::GetDefaultGateway(); };
}

CConectWizard::~CConectWizard() = default;

void CConectWizard::SetHooks(const Hooks& hooks)
{
    if (hooks.message)
        m_hooks.message = hooks.message;
    if (hooks.problem)
        m_hooks.problem = hooks.problem;
    if (hooks.chooseFile)
        m_hooks.chooseFile = hooks.chooseFile;
    if (hooks.link)
        m_hooks.link = hooks.link;
    if (hooks.defaultGateway)
        m_hooks.defaultGateway = hooks.defaultGateway;
}

void CConectWizard::CreatePages()
{
    try
    {
        m_addressPage = new CRouterAddressInputPage(this);
        m_telnetPage = new CConParamInputPage(this);
        m_sshPage = new CSSHParamInputPage(this);
    }
    catch (const std::bad_alloc&)
    {
        throw CRTException(RTE_NO_MEMORY);
    }
    m_addressPage->SetFollowingPages(m_telnetPage, m_sshPage);
    m_telnetPage->SetPrev(m_addressPage);
    m_sshPage->SetPrev(m_addressPage);
    // Big enough for every page (the SSH page is not on the Next chain of the first).
    for (wxWizardPage* page : {static_cast<wxWizardPage*>(m_addressPage), static_cast<wxWizardPage*>(m_telnetPage),
                               static_cast<wxWizardPage*>(m_sshPage)})
        GetPageAreaSizer()->Add(page);
    FitToPage(m_addressPage);
}

void CConectWizard::Run(CConParams& params)
{
    m_params = params;
    CreatePages();
    if (!RunWizard(m_addressPage))
        throw CRTException(RTE_CANCELLED);
    params = m_params;
}

void CConectWizard::OnBack(wxCommandEvent&)
{
    wxWizardPage* page = GetCurrentPage();
    if (page && page->GetPrev())
        ShowPage(page->GetPrev(), false);
}

bool CConectWizard::ProbeHost()
{
    wxBusyCursor busy;
    try
    {
        CRTelnetSocket socket;
        socket.Connect(ToRouterText(m_params.m_host), m_params.m_port);
        char buffer[128];
        socket.Recv(buffer, sizeof buffer);
        socket.Close();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool CConectWizard::TestLogin(wxString& message, wxString& transcript, int& code)
{
    for (;;)
    {
        std::unique_ptr<ILink> link;
        try
        {
            link = m_hooks.link();
            {
                wxBusyCursor busy;
                link->Init();
                link->Connect(m_params);
            }
            // (the link logs out as it goes)
            return true;
        }
        catch (const CHostKeyChangedException& e)
        {
            // Never replaced without the user's word; the default answer keeps the old key.
            const int answer = ShowMessage(CWizardInput::HostKeyQuestion(e.GetRouter(), e.GetKnown(), e.GetSeen()),
                                           _("Warning"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
            if (answer == wxYES)
            {
                CRSSHSocket::GetHostKeyStore().Remember(e.GetRouter(), e.GetSeen());
                continue;
            }
            code = e.GetReason();
            message = CWizardInput::LoginFailureMessage(code);
            transcript = FromRouterText(link->GetTranscript());
        }
        catch (const CRTException& e)
        {
            code = e.GetReason();
            message = CWizardInput::LoginFailureMessage(code);
            transcript = link ? FromRouterText(link->GetTranscript()) : wxString();
        }
        catch (...)
        {
            code = 0;
            message = _("System error");
            transcript.clear();
        }
        return false;
    }
}

int CConectWizard::ShowMessage(const wxString& text, const wxString& caption, long style)
{
    return m_hooks.message(text, caption, style);
}

void CConectWizard::ShowProblem(int kind, int code, const wxString& message, const wxString& transcript)
{
    m_hooks.problem(kind, code, message, transcript);
}

wxString CConectWizard::ChooseFile(const wxString& current)
{
    return m_hooks.chooseFile(_("Choose a file"), current);
}

std::string CConectWizard::GetDefaultGateway() const
{
    return m_hooks.defaultGateway ? m_hooks.defaultGateway() : std::string();
}
