#include "platform/httpget.h"
#include "peers/refusedport.h"
#include "peers/scriptedserver.h"

#include <gtest/gtest.h>

namespace
{
const std::string kHead = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n";

std::string Body(size_t size)
{
    std::string body(size, 'x');
    for (size_t i = 64; i < size; i += 65)
        body[i] = '\n';
    return body;
}
} // namespace

TEST(HttpGet, ReadsTheStatusAndTheBody)
{
    CScriptedServer server;
    server.ExpectText("\r\n\r\n").Send(kHead + "<velmora version=\"1.2.51\"/>").Close();
    ASSERT_TRUE(server.Start());
    CHttpGet http("127.0.0.1", static_cast<uint16_t>(server.Port()), 5000);
    http.SetHeader("Content-type", "text/html; charset=utf-8");
    ASSERT_TRUE(http.Get("/download/vlmversion.xml?v=1.2.50"));
    EXPECT_EQ(http.GetStatus(), 200);
    EXPECT_EQ(http.GetBody(), "<velmora version=\"1.2.51\"/>");
    EXPECT_EQ(server.Received().find("GET /download/vlmversion.xml?v=1.2.50 HTTP/1.0\r\n"), 0u);
}

TEST(HttpGet, AReplyLongerThanTheCapIsAFailedRequest)
{
    const struct { const char* what; size_t size; bool closes; bool ok; } cases[] = {
        {"exactly the cap", CHttpGet::kMaxReply, true, true},
        {"one byte more", CHttpGet::kMaxReply + 1, true, false},
        {"more and more, never closed", 8 * CHttpGet::kMaxReply, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CScriptedServer server;
        server.ExpectText("\r\n\r\n").Send(kHead + Body(c.size - kHead.size()));
        if (c.closes)
            server.Close();
        else
            server.Pause(30000);
        ASSERT_TRUE(server.Start());
        CHttpGet http("127.0.0.1", static_cast<uint16_t>(server.Port()), 10000);
        EXPECT_EQ(http.Get("/big"), c.ok);
        EXPECT_EQ(http.GetBody().size(), c.ok ? c.size - kHead.size() : 0u);
        server.Stop();
    }
}

TEST(HttpGet, TellsAFailedConnectionFromAFailedRequest)
{
    {
        CRefusedPort refused;
        CHttpGet http("127.0.0.1", static_cast<uint16_t>(refused.Port()), 5000);
        EXPECT_FALSE(http.Get("/"));
        EXPECT_FALSE(http.Connected());
    }
    const struct { const char* what; std::string reply; bool ok; } cases[] = {
        {"closed without a reply", "", false},
        {"no status line", "garbage\r\n\r\n", false},
        {"an error status", "HTTP/1.0 404 Not Found\r\n\r\n", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CScriptedServer server;
        server.ExpectText("\r\n\r\n").Send(c.reply).Close();
        ASSERT_TRUE(server.Start());
        CHttpGet http("127.0.0.1", static_cast<uint16_t>(server.Port()), 5000);
        EXPECT_EQ(http.Get("/"), c.ok);
        EXPECT_TRUE(http.Connected());
    }
    // A later failed connection is not taken for the earlier one.
    CScriptedServer server;
    server.ExpectText("\r\n\r\n").Send(kHead).Close();
    ASSERT_TRUE(server.Start());
    CHttpGet http("127.0.0.1", static_cast<uint16_t>(server.Port()), 5000);
    ASSERT_TRUE(http.Get("/"));
    ASSERT_TRUE(http.Connected());
    EXPECT_FALSE(http.Get("bad path"));
    EXPECT_FALSE(http.Connected());
}
