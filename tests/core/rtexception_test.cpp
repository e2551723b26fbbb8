#include "core/rtexception.h"

#include <gtest/gtest.h>

TEST(LinkErrorText, EachCodeHasItsText)
{
    const struct { int code; const char* text; } cases[] = {
        {0, ""},
        {RTE_UNKNOWN, ""},
        {RTE_SOCKET, "System error: 2"},
        {RTE_SETUP, "System error: 3"},
        {RTE_LOGIN, "Wrong username or password"},
        {RTE_EMPTY_ARG, "System error: 5"},
        {RTE_CONFIG, "System error: 6"},
        {RTE_NO_MEMORY, "No free memory"},
        {RTE_ICMP, ""},
        {RTE_CANCELLED, "Operation canceled by User"},
        {RTE_CONNECT, "Unable to connect to host"},
        {RTE_SSH_SESSION, ""},
        {RTE_SSH_KEYS_UNSUPPORTED, ""},
        {RTE_SSH_KEYS_UNDEFINED, ""},
        {RTE_SSH_KEYS_FAILED, ""},
        {RTE_NO_PROCESSOR, ""},
        {99, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetLinkErrorText(c.code), wxString(c.text)) << "code " << c.code;
}

TEST(RTException, DetailTextTakesPrecedenceOverTheCodeText)
{
    CRTException plain(RTE_CONNECT);
    EXPECT_EQ(plain.GetReason(), RTE_CONNECT);
    EXPECT_EQ(plain.GetText(), wxString("Unable to connect to host"));

    CRTException detailed(RTE_SSH_SESSION, wxS("The router's host key changed"));
    EXPECT_EQ(detailed.GetReason(), RTE_SSH_SESSION);
    EXPECT_EQ(detailed.GetText(), wxString("The router's host key changed"));
}
