#include "core/configdata.h"
#include "core/rtexception.h"
#include "peers/configfolder.h"
#include "peers/sshdpeer.h"
#include "platform/settingsfile.h"
#include "session/confighostkeystore.h"
#include "session/rsshsocket.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ConfigHostKeyStore, RemembersPerRouterAcrossRestarts)
{
    ConfigFolder folder;
    const char* routers[] = {"10.0.0.1:22", "10.0.0.1:2222", "[::1]:22", "host/x:22", "a%2F:22", "a/:22", "r\xC3\xA9:22"};
    {
        CConfigData config(folder.user, "");
        CConfigHostKeyStore store(config);
        std::string fp;
        EXPECT_FALSE(store.Find(routers[0], fp));
        for (size_t i = 0; i < sizeof routers / sizeof *routers; ++i)
            store.Remember(routers[i], "fp" + std::to_string(i));
    }
    CConfigData config(folder.user, "");
    CConfigHostKeyStore store(config);
    for (size_t i = 0; i < sizeof routers / sizeof *routers; ++i)
    {
        std::string fp;
        ASSERT_TRUE(store.Find(routers[i], fp)) << routers[i];
        EXPECT_EQ(fp, "fp" + std::to_string(i)) << routers[i];
    }
    store.Remember(routers[0], "changed");
    std::string fp;
    ASSERT_TRUE(CConfigHostKeyStore(config).Find(routers[0], fp));
    EXPECT_EQ(fp, "changed");
}

TEST(ConfigHostKeyStore, WithoutConfigurationNothingIsKept)
{
    CConfigData none("", "");
    CConfigHostKeyStore store(none);
    store.Remember("r:22", "fp");
    std::string fp;
    EXPECT_FALSE(store.Find("r:22", fp));
}

TEST(ConfigHostKeyStore, TwoThreadsAndOtherSettingsWritesDoNotLoseKeys)
{
    ConfigFolder folder;
    CConfigData config(folder.user, "");
    CConfigHostKeyStore store(config);
    std::thread worker([&] {
        for (int i = 0; i < 30; ++i)
            store.Remember("router" + std::to_string(i) + ":22", "fp" + std::to_string(i));
    });
    for (int i = 0; i < 30; ++i)
        config.GetConfig()->Write("velmora/properties", wxString::Format("<properties n=\"%d\"/>", i));
    worker.join();
    CConfigData again(folder.user, "");
    CConfigHostKeyStore reread(again);
    for (int i = 0; i < 30; ++i)
    {
        std::string fp;
        ASSERT_TRUE(reread.Find("router" + std::to_string(i) + ":22", fp)) << i;
        EXPECT_EQ(fp, "fp" + std::to_string(i));
    }
    EXPECT_EQ(again.GetProperties(), wxString("<properties n=\"29\"/>"));
}

TEST(ConfigHostKeyStore, AnSSHRouterWhoseKeyChangedAfterARestartIsRefused)
{
    CSshdPeer peer;
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    ConfigFolder folder;
    const std::string router = "127.0.0.1:" + std::to_string(peer.Port());
    auto connect = [&](CConfigData& config) {
        CConfigHostKeyStore store(config);
        CRSSHSocket::SetHostKeyStore(&store);
        int code = 0;
        try
        {
            CRSSHSocket s;
            s.Connect("127.0.0.1", static_cast<uint16_t>(peer.Port()));
            s.Close();
        }
        catch (const CRTException& e)
        {
            code = e.GetReason();
        }
        CRSSHSocket::SetHostKeyStore(nullptr);
        return code;
    };

    std::string first;
    {
        CConfigData config(folder.user, "");
        ASSERT_EQ(connect(config), 0) << peer.SshdLog();
        ASSERT_TRUE(CConfigHostKeyStore(config).Find(router, first));
        EXPECT_FALSE(first.empty());
    }
    CConfigData config(folder.user, "");
    EXPECT_EQ(connect(config), 0);
    ASSERT_TRUE(peer.RegenerateHostKeys());
    EXPECT_EQ(connect(config), RTE_SSH_SESSION);
    std::string kept;
    CConfigData reread(folder.user, "");
    ASSERT_TRUE(CConfigHostKeyStore(reread).Find(router, kept));
    EXPECT_EQ(kept, first);
}
