#include "peers/testutil.h"
#include "platform/instancesocket.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

namespace
{
// An application name of this test run, so the /tmp folders are the test's own.
std::string App()
{
    return "vlmrtest" + std::to_string(getpid());
}

std::string TmpFolder()
{
    return "/tmp/" + App() + "-" + std::to_string(geteuid());
}

InstanceEnvReader Env(const std::map<std::string, std::string>& values)
{
    return [values](const char* name) -> const char* {
        auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    };
}

int Mode(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

class InstanceSocket : public testing::Test
{
protected:
    ~InstanceSocket() override
    {
        unlink(TmpFolder().c_str());
        rmdir(TmpFolder().c_str());
        testutil::RemoveTree(runtime);
    }
    std::string runtime = testutil::MakeTempDir("runtime");
};
} // namespace

TEST_F(InstanceSocket, RuntimeFolderWhenSetOtherwiseAPrivateFolderUnderTmp)
{
    const std::string guid = "0f6f1c2e-8a43-4d1b-9b7e-3c5d2a1e7f90";
    EXPECT_EQ(InstanceSocketPath(App(), guid, Env({{"XDG_RUNTIME_DIR", runtime}})),
              runtime + "/" + App() + "-" + guid + ".sock");
    EXPECT_EQ(Mode(TmpFolder()), -1) << "nothing made under /tmp while the runtime folder serves";

    const struct
    {
        const char* what;
        std::map<std::string, std::string> env;
    } fallbacks[] = {
        {"unset", {}},
        {"relative", {{"XDG_RUNTIME_DIR", "run/user"}}},
        {"missing folder", {{"XDG_RUNTIME_DIR", runtime + "/gone"}}},
    };
    for (const auto& f : fallbacks)
    {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(InstanceSocketPath(App(), guid, Env(f.env)), TmpFolder() + "/" + App() + "-" + guid + ".sock");
        EXPECT_EQ(Mode(TmpFolder()), 0700);
    }
}

TEST_F(InstanceSocket, ATmpFolderOthersMayEnterOrALinkIsNotUsed)
{
    const struct
    {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"open to others", [] { ASSERT_EQ(mkdir(TmpFolder().c_str(), 0755), 0); }},
        {"a link to a private folder", [this] { ASSERT_EQ(symlink(runtime.c_str(), TmpFolder().c_str()), 0); }},
        {"another user's",
         [] {
             ASSERT_EQ(mkdir(TmpFolder().c_str(), 0700), 0);
             ASSERT_EQ(chown(TmpFolder().c_str(), geteuid() + 4711, static_cast<gid_t>(-1)), 0);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_EQ(InstanceSocketFolder(App(), Env({})), "");
        EXPECT_EQ(InstanceSocketPath(App(), "x", Env({})), "");
        unlink(TmpFolder().c_str());
        rmdir(TmpFolder().c_str());
    }
}

TEST_F(InstanceSocket, APathTooLongForASocketAddressIsNotGiven)
{
    std::string deep = runtime;
    while (deep.size() < 120)
    {
        deep += "/abcdefghij";
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    EXPECT_EQ(InstanceSocketPath(App(), "x", Env({{"XDG_RUNTIME_DIR", deep}})), "");
}

TEST_F(InstanceSocket, RestrictSocketFileLeavesOnlyTheOwner)
{
    const std::string file = runtime + "/s";
    testutil::WriteFile(file, "", 0777);
    ASSERT_EQ(chmod(file.c_str(), 0777), 0);
    EXPECT_TRUE(RestrictSocketFile(file));
    EXPECT_EQ(Mode(file), 0600);
    EXPECT_FALSE(RestrictSocketFile(runtime + "/missing"));
}
