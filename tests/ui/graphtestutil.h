#pragma once

// What the graph tests share: a fixed locale and time zone, a frame to put a painted
// control in, rendering a control into a bitmap, its pixels and pictures to look at.

#include "ui/graphtext.h"
#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

// LC_ALL and TZ set (and tzset called) for the scope, so the texts of times and numbers
// are the same on every machine; the old values come back after.
class CFixedLocale
{
public:
    explicit CFixedLocale(const char* tz = "XYZ-3")
    {
        Save("LC_ALL", m_lcAll, m_hadLcAll);
        Save("TZ", m_tz, m_hadTz);
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_locale = current ? current : "C";
        setenv("LC_ALL", "C", 1);
        setenv("TZ", tz, 1);
        tzset();
        std::setlocale(LC_ALL, "");
    }
    ~CFixedLocale()
    {
        Restore("LC_ALL", m_lcAll, m_hadLcAll);
        Restore("TZ", m_tz, m_hadTz);
        tzset();
        std::setlocale(LC_ALL, m_locale.c_str());
    }
    CFixedLocale(const CFixedLocale&) = delete;
    CFixedLocale& operator=(const CFixedLocale&) = delete;

private:
    static void Save(const char* name, std::string& value, bool& had)
    {
        const char* v = std::getenv(name);
        had = v != nullptr;
        value = v ? v : "";
    }
    static void Restore(const char* name, const std::string& value, bool had)
    {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }
    std::string m_lcAll, m_tz, m_locale;
    bool m_hadLcAll = false, m_hadTz = false;
};

// 2024-03-05 08:00:00 UTC, 11:00 in the fixed time zone (UTC+3).
const int64_t kElevenOClock = 1709625600;

// The display test with a frame (never shown) for the controls, the fixed locale and a
// clock the test sets.
class CGraphTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        if (IsSkipped())
            return;
        m_frame = new wxFrame(nullptr, wxID_ANY, wxS("graph"), wxDefaultPosition, wxSize(900, 400));
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->Destroy();
        CGuiTest::TearDown();
    }

    // What the control draws on a bitmap of that size.
    template <class Control>
    static wxImage Render(Control& control, const wxSize& size)
    {
        wxBitmap bitmap(size, 24);
        {
            wxMemoryDC dc(bitmap);
            control.Render(dc, size);
        }
        return bitmap.ConvertToImage();
    }

    CFixedLocale m_locale;
    wxFrame* m_frame = nullptr;
    int64_t m_now = kElevenOClock;
};

inline wxColour Pixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

inline std::vector<std::string> Texts(const GraphTexts& texts)
{
    std::vector<std::string> out;
    for (const CGraphText& t : texts)
        out.push_back(t.text.utf8_string());
    return out;
}

inline const CGraphText* FindText(const GraphTexts& texts, const wxString& text)
{
    for (const CGraphText& t : texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

// Every text lies wholly inside the control.
inline void ExpectTextsInside(const GraphTexts& texts, const wxSize& size)
{
    for (const CGraphText& t : texts)
        EXPECT_TRUE(wxRect(size).Contains(t.rect)) << t.text.utf8_string() << " at " << t.rect.x << "," << t.rect.y;
}

// Pictures for a person to look at go to $VELMORA_UI_SHOTS when it is set.
inline void SaveForViewing(const wxImage& image, const std::string& name, int factor = 1)
{
    const char* dir = std::getenv("VELMORA_UI_SHOTS");
    if (dir && *dir)
    {
        EXPECT_TRUE(guitest::SaveScaledPng(image, factor, std::string(dir) + "/" + name + ".png"));
    }
}
