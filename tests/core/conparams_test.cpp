#include "core/conparams.h"

#include <gtest/gtest.h>

TEST(ConParams, FreshRecordHasTheDefaultsAndNoPassword)
{
    CConParams p;
    EXPECT_EQ(p.m_loginPrompt, wxString("Login"));
    EXPECT_EQ(p.m_shell, wxString("sh"));
    EXPECT_EQ(p.m_user, wxString("admin"));
    EXPECT_TRUE(p.m_password.empty());
    EXPECT_TRUE(p.m_host.empty());
    EXPECT_EQ(p.m_port, 23);
    EXPECT_EQ(p.m_proto, CConParams::PROTO_TELNET);
    EXPECT_FALSE(p.m_useSSHKeys);
    EXPECT_TRUE(p.m_pubKeyPath.empty());
    EXPECT_TRUE(p.m_prvKeyPath.empty());
    EXPECT_TRUE(p.m_passphrase.empty());
    EXPECT_EQ(p.m_httpRequest, wxString("/setup.cgi?todo=debug"));
    EXPECT_FALSE(p.m_sendHttpRequest);
    EXPECT_TRUE(p.m_adslStartup.empty());
    EXPECT_TRUE(p.m_wirelessStartup.empty());
}

TEST(ConParams, CopiesAreIndependent)
{
    CConParams a;
    a.m_password = wxS("secret");
    a.m_port = 2222;
    CConParams b = a;
    b.m_password = wxS("other");
    EXPECT_EQ(a.m_password, wxString("secret"));
    EXPECT_EQ(b.m_port, 2222);
}
