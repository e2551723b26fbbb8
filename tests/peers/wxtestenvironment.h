#pragma once

// wxWidgets set up once per test program, for threads, events and wxString.

#include <gtest/gtest.h>

#include <wx/init.h>

#include <memory>

class CWxTestEnvironment : public testing::Environment
{
public:
    void SetUp() override { m_init = std::make_unique<wxInitializer>(); }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};
inline testing::Environment* const g_wxTestEnvironment = testing::AddGlobalTestEnvironment(new CWxTestEnvironment);
