// The main window's update check: the question to the update server and what its
// answer shows.
#include "ui/mainwnd.h"

#include "ui/updatemanifest.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

// Hands m_updateCheck the server, the request path for kVersion and a callback. The callback has
// CUpdateManifest::Decide() turn the reply into one of four answers and shows at most one dialog.
// It captures this, so the window has to be alive when it runs; silent is captured by value, as
// the parameter is gone once this method returns.
void CMainWnd::CheckForUpdates(bool silent)
{
    // A check asked for while one runs is dropped.
    m_updateCheck.Start(m_storage.GetUpdateServer().ToStdString(), CUpdateCheck::RequestPath(kVersion),
                        [this, silent](const CUpdateCheck::Reply& reply) {
                            // Whatever is thrown while the reply is judged or shown stops here and
                            // does not reach the code that ran the callback; the check then ends
                            // without a further message.
                            try
                            {
                                // New for each reply, so the version and address shown below
                                // cannot come from an earlier one.
                                CUpdateManifest manifest;
                                switch (manifest.Decide(reply.failed, reply.body, silent, kVersion))
                                {
                                case CUpdateManifest::ANSWER_UNREACHABLE:
                                    m_dialogs.message(_("Unable to connect to update server"), wxS("Message"),
                                                      wxOK | wxCENTRE);
                                    break;
                                case CUpdateManifest::ANSWER_LATEST:
                                    m_dialogs.message(_("You have the latest version."), wxS("Message"),
                                                      wxOK | wxCENTRE);
                                    break;
                                case CUpdateManifest::ANSWER_UPDATE:
                                    ShowMainWindow();
                                    m_dialogs.updateAvailable(wxString::FromAscii(manifest.GetVersion().c_str()),
                                                              wxString::FromAscii(manifest.GetAddress().c_str()));
                                    break;
                                case CUpdateManifest::ANSWER_NONE:
                                    break;
                                }
                            }
                            catch (...)
                            {
                            }
                        });
}
