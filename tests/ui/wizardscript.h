#pragma once

// Drives a modal connection wizard from inside its own loop: a timer runs the steps one
// after the other, each when the one before has held. Steps act through the controls
// (events as the controls send them) or, where real input matters, wxUIActionSimulator.

#include "dialogs/conectwizard.h"
#include "peers/testutil.h"
#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gdicmn.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/wizard.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wizardtest
{
// A button pressed, as its click sends it.
inline void Click(wxWindow* button)
{
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

inline void Check(wxCheckBox* box, bool on)
{
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

inline void Choose(wxChoice* choice, int index)
{
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(event);
}

inline std::string Text(const wxTextCtrl* ctrl)
{
    return std::string(ctrl->GetValue().utf8_str());
}

// Whether focus is in the window (GTK may report a child of a composite control).
inline bool HasFocus(const wxWindow* window)
{
    for (const wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
        if (w == window)
            return true;
    return false;
}

// The centre of a window on the screen.
inline wxPoint Centre(const wxWindow* window)
{
    const wxRect r = window->GetScreenRect();
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

// A picture of a window for a person to look at, into $VELMORA_UI_SHOTS when it is set.
inline void SaveShot(const wxWindow* window, const std::string& name)
{
    const char* dir = std::getenv("VELMORA_UI_SHOTS");
    if (!dir || !*dir)
        return;
    // what was just changed is painted a moment later
    for (long long end = testutil::NowMs() + 400; testutil::NowMs() < end;)
    {
        guitest::ProcessEvents();
        testutil::SleepMs(20);
    }
    // with the window manager's frame, which the size may leave out
    wxRect area = window->GetScreenRect();
    area.SetSize(area.GetSize() + wxSize(8, 32));
    area.Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
    const wxImage image = guitest::GrabScreen(area);
    EXPECT_TRUE(guitest::SaveScaledPng(image, 1, std::string(dir) + "/" + name + ".png")) << name;
}

class CWizardScript : public wxTimer
{
public:
    // wizard: the one the steps drive; null to find the open one (see Wizard()).
    explicit CWizardScript(CConectWizard* wizard = nullptr, int timeoutMs = 90000)
        : m_wizard(wizard), m_timeoutMs(timeoutMs)
    {
    }

    // An action; it counts as done at once.
    CWizardScript& Do(const std::function<void()>& act)
    {
        m_steps.push_back({[act] {
                               act();
                               return true;
                           },
                           "do"});
        return *this;
    }
    // Waits until pred holds.
    CWizardScript& Until(const std::function<bool()>& pred, const std::string& what)
    {
        m_steps.push_back({pred, what});
        return *this;
    }
    // Waits until the wizard is open on its first page, placed by the window manager (its
    // position unchanged over several rounds).
    CWizardScript& UntilOpen()
    {
        auto last = std::make_shared<std::pair<wxPoint, int>>(wxPoint(-100000, -100000), 0);
        return Until(
            [this, last] {
                CConectWizard* w = Wizard();
                if (!w || !w->IsShownOnScreen() || !w->GetCurrentPage() || !w->GetCurrentPage()->IsShownOnScreen())
                    return false;
                const wxPoint now = w->GetScreenPosition();
                last->second = now == last->first ? last->second + 1 : 0;
                last->first = now;
                return last->second >= 5;
            },
            "the wizard opens");
    }
    // Real input: act, then wait until pred holds, acting again every second meanwhile
    // (a click may come before the window manager has given the window the input).
    CWizardScript& Retry(const std::function<void()>& act, const std::function<bool()>& pred, const std::string& what)
    {
        auto next = std::make_shared<long long>(0);
        return Until(
            [act, pred, next] {
                if (pred())
                    return true;
                if (testutil::NowMs() >= *next)
                {
                    act();
                    *next = testutil::NowMs() + 1000;
                }
                return false;
            },
            what);
    }
    // Waits until the wizard shows the page.
    CWizardScript& UntilPage(const std::function<wxWizardPage*()>& page, const std::string& what)
    {
        return Until(
            [this, page] {
                CConectWizard* w = Wizard();
                return w && w->GetCurrentPage() == page() && page()->IsShownOnScreen();
            },
            "on the " + what);
    }

    void Begin()
    {
        m_start = testutil::NowMs();
        Start(20);
    }
    bool Done() const { return m_next == m_steps.size(); }
    // The step that did not come to pass, for the failure message.
    std::string Pending() const { return Done() ? std::string() : m_steps[m_next].what; }

    // The wizard the steps drive: the given one, or the one open now.
    CConectWizard* Wizard() const
    {
        if (m_wizard)
            return m_wizard;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* wizard = dynamic_cast<CConectWizard*>(w))
                if (wizard->IsShown())
                    return wizard;
        return nullptr;
    }
    // Every open wizard.
    static int OpenWizards()
    {
        int n = 0;
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<CConectWizard*>(w) && w->IsShown())
                ++n;
        return n;
    }

    void Notify() override
    {
        if (testutil::NowMs() - m_start > m_timeoutMs)
        {
            // A step never came to pass: end the run rather than wait for ever.
            Stop();
            ADD_FAILURE() << "wizard step not done: " << Pending();
            if (CConectWizard* w = Wizard())
                if (w->IsModal())
                    w->EndModal(wxID_CANCEL);
            return;
        }
        // A step may run a loop of its own (a modal window): no step inside another.
        if (m_running)
            return;
        m_running = true;
        while (m_next < m_steps.size() && m_steps[m_next].run())
            ++m_next;
        m_running = false;
        if (Done())
            Stop();
    }

    // The wizard's own buttons.
    wxWindow* Button(int id) const { return Wizard() ? Wizard()->FindWindow(id) : nullptr; }
    void Next() const { Click(Button(wxID_FORWARD)); }
    void Back() const { Click(Button(wxID_BACKWARD)); }
    void Cancel() const { Click(Button(wxID_CANCEL)); }

private:
    struct Step
    {
        std::function<bool()> run;
        std::string what;
    };

    CConectWizard* m_wizard;
    int m_timeoutMs;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_running = false;
    long long m_start = 0;
};
} // namespace wizardtest
