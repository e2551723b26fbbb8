#include "peers/testutil.h"
#include "platform/secretkeyfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace
{
class SecretKeyFile : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = testutil::MakeTempDir("secret");
        m_keyPath = m_dir + "/cfg/tovin/tovin.key";
    }
    void TearDown() override { testutil::RemoveTree(m_dir); }

    std::string Protect(const CSecretKeyFile& keys, const std::string& plain, const std::string& context = "ctx")
    {
        std::string stored;
        wxString error;
        EXPECT_TRUE(keys.Protect(plain, context, stored, error)) << error;
        return stored;
    }

    std::string m_dir, m_keyPath;
};

bool IsSevenBit(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 32 || c > 126)
            return false;
    return true;
}
} // namespace

TEST_F(SecretKeyFile, SecretsComeBackAndAreNotStoredInClear)
{
    CSecretKeyFile keys(m_keyPath);
    const std::string secrets[] = {"", "admin", "p\xC3\xA4sswort \xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C",
                                   std::string(1000, 'x') + "\n\t\"<&>"};
    for (const std::string& plain : secrets)
    {
        const std::string stored = Protect(keys, plain);
        EXPECT_EQ(stored.compare(0, 5, "enc1:"), 0) << stored;
        EXPECT_TRUE(IsSevenBit(stored)) << stored;
        if (plain.size() > 3)
        {
            EXPECT_EQ(stored.find(plain.substr(0, 4)), std::string::npos);
        }
        EXPECT_NE(stored, Protect(keys, plain)); // a fresh nonce each time
        std::string back;
        wxString error;
        ASSERT_TRUE(keys.Unprotect(stored, "ctx", back, error)) << error;
        EXPECT_EQ(back, plain);
    }
}

TEST_F(SecretKeyFile, TheKeyIsMadeOnFirstUsePrivateAndThenKept)
{
    CSecretKeyFile keys(m_keyPath);
    std::string stored;
    wxString error;
    std::string plain;
    // Reading a plain value needs no key and makes none.
    ASSERT_TRUE(keys.Unprotect("legacy plain", "ctx", plain, error));
    EXPECT_EQ(plain, "legacy plain");
    EXPECT_NE(access(m_keyPath.c_str(), F_OK), 0);

    stored = Protect(keys, "s1");
    struct stat st;
    ASSERT_EQ(stat(m_keyPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    const std::string key = testutil::ReadFile(m_keyPath);
    Protect(keys, "s2");
    EXPECT_EQ(testutil::ReadFile(m_keyPath), key);
    ASSERT_TRUE(CSecretKeyFile(m_keyPath).Unprotect(stored, "ctx", plain, error)) << error;
    EXPECT_EQ(plain, "s1");
}

TEST_F(SecretKeyFile, BadKeyFilesAndStoredFormsGiveAClearError)
{
    struct Case
    {
        const char* what;
        std::function<void(const std::string& keyPath, std::string& stored)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"missing key", [](const std::string& k, std::string&) { unlink(k.c_str()); }, "missing"},
        {"short key", [](const std::string& k, std::string&) { testutil::WriteFile(k, std::string(31, 'k'), 0600); },
         "damaged"},
        {"long key", [](const std::string& k, std::string&) { testutil::WriteFile(k, std::string(33, 'k'), 0600); },
         "damaged"},
        {"key readable by others", [](const std::string& k, std::string&) { chmod(k.c_str(), 0644); },
         "does not belong"},
        {"key of another installation",
         [](const std::string& k, std::string&) { testutil::WriteFile(k, std::string(32, 'k'), 0600); },
         "another key"},
        {"key is a link",
         [](const std::string& k, std::string&) {
             rename(k.c_str(), (k + ".real").c_str());
             symlink((k + ".real").c_str(), k.c_str());
         },
         "cannot be opened"},
        {"key is a folder",
         [](const std::string& k, std::string&) {
             unlink(k.c_str());
             mkdir(k.c_str(), 0700);
         },
         "not a regular file"},
        {"flipped bit", [](const std::string&, std::string& s) { s[10] = s[10] == 'A' ? 'B' : 'A'; }, "another key"},
        {"cut short", [](const std::string&, std::string& s) { s = s.substr(0, 12); }, "damaged"},
        {"not base64", [](const std::string&, std::string& s) { s[8] = '*'; }, "damaged"},
        {"prefix only", [](const std::string&, std::string& s) { s = "enc1:"; }, "damaged"},
    };
    for (const Case& c : cases)
    {
        testutil::RemoveTree(m_dir + "/cfg");
        CSecretKeyFile keys(m_keyPath);
        std::string stored = Protect(keys, "router-secret");
        c.spoil(m_keyPath, stored);
        std::string plain = "untouched";
        wxString error;
        EXPECT_FALSE(keys.Unprotect(stored, "ctx", plain, error)) << c.what;
        EXPECT_NE(error.Find(c.message), wxNOT_FOUND) << c.what << ": " << error;
        EXPECT_EQ(plain, "untouched") << c.what;
    }
}

TEST_F(SecretKeyFile, ASecretOpensOnlyForTheValueItWasStoredFor)
{
    CSecretKeyFile keys(m_keyPath);
    const std::string stored = Protect(keys, "pw", "velmora/password");
    std::string plain;
    wxString error;
    EXPECT_FALSE(keys.Unprotect(stored, "velmora/sshphrase", plain, error));
    EXPECT_TRUE(keys.Unprotect(stored, "velmora/password", plain, error));
}

TEST_F(SecretKeyFile, NoKeyCanBeMadeWhereNoFolderCanBe)
{
    testutil::WriteFile(m_dir + "/file", "x");
    CSecretKeyFile keys(m_dir + "/file/tovin.key");
    std::string stored;
    wxString error;
    EXPECT_FALSE(keys.Protect("pw", "ctx", stored, error));
    EXPECT_TRUE(stored.empty());
    EXPECT_FALSE(error.empty());
}
