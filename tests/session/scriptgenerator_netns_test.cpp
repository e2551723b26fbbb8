// The generated iptables lines, run by a real iptables inside a network namespace the
// test makes for itself; the machine's own tables are never touched.
#include "session/scriptgenerator.h"

#include "peers/childprocess.h"
#include "peers/netnamespace.h"
#include "scriptgentestutil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char kIptables[] = "/usr/sbin/iptables";
const char kIptablesSave[] = "/usr/sbin/iptables-save";

// A line cut into words as the router's shell cuts it: blanks separate, double quotes
// group. Only the characters the generator writes are allowed; anything else fails.
bool SplitLine(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : line)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == ':' || c == '_';
        if (c == '"')
        {
            quoted = !quoted;
            inWord = true;
        }
        else if (c == ' ' && !quoted)
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        }
        else if (plain || (c == ' ' && quoted))
        {
            word += c;
            inWord = true;
        }
        else
        {
            return false;
        }
    }
    if (inWord)
        words.push_back(word);
    return !quoted && !words.empty() && words[0] == "iptables";
}

std::vector<std::string> Lines(const wxString& script)
{
    std::vector<std::string> lines;
    std::istringstream in(script.ToStdString());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Lines of iptables-save that begin with "-A", of one table.
std::vector<std::string> Rules(const std::string& save, const std::string& table)
{
    std::vector<std::string> out;
    bool inTable = false;
    std::istringstream in(save);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line[0] == '*')
            inTable = line == "*" + table;
        else if (inTable && line.compare(0, 3, "-A ") == 0)
            out.push_back(line);
    }
    return out;
}
} // namespace

TEST(ScriptGeneratorNetns, IptablesAcceptsTheChains)
{
    const std::string why = netns::WhyUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    if (access(kIptables, X_OK) != 0 || access(kIptablesSave, X_OK) != 0)
        GTEST_SKIP() << "iptables is not installed (Debian package iptables)";

    CScriptGenerator g(nullptr, nullptr, [] { return std::vector<CMACEntry>{Mac("00:11:22:33:44:AB")}; });
    CMACList white(CMACList::WHITE_LIST), black(CMACList::BLACK_LIST), noWhite(CMACList::WHITE_LIST);
    white.m_entries = {Mac("00:1B:47:01:AE:CE"), Mac("00:1b:47:01:ae:cf", true)};
    white.m_blockOthers = true;
    noWhite.m_entries = {Mac("00:1B:47:01:AE:CE")};
    black.m_entries = {Mac("AA:BB:CC:DD:EE:FF")};
    using R = CPortForwardRule;
    const std::vector<R> rules = {Rule(R::PROTO_TCP, "192.168.1.20", 8080, 8080, 80),
                                  Rule(R::PROTO_UDP, "192.168.1.21", 53, 53, 5353),
                                  Rule(R::PROTO_ANY, "192.168.1.22", 4662, 4662, 4662),
                                  Rule(R::PROTO_TCP, "192.168.1.23", 6881, 6889, 6881)};
    // Each script twice: the second time the chains exist and are hooked already.
    const std::vector<wxString> scripts = {g.BuildMacFilterScript(white, black, true),
                                           g.BuildMacFilterScript(noWhite, black, true),
                                           g.BuildPortForwardScript(rules), g.BuildPortForwardScript(rules)};
    std::vector<std::vector<std::string>> lines;
    for (const wxString& s : scripts)
    {
        for (const std::string& line : Lines(s))
        {
            std::vector<std::string> words;
            ASSERT_TRUE(SplitLine(line, words)) << line;
            lines.push_back(words);
        }
    }

    std::string result, error;
    ASSERT_TRUE(netns::Run(
        [&] {
            std::string out;
            for (const auto& words : lines)
            {
                std::vector<std::string> argv{kIptables};
                argv.insert(argv.end(), words.begin() + 1, words.end());
                std::string output;
                const int rc = CChildProcess::Run(argv, &output, 10000);
                out += std::to_string(rc) + "\n";
            }
            std::string save;
            if (CChildProcess::Run({kIptablesSave}, &save, 10000) != 0)
                throw std::runtime_error("iptables-save failed: " + save);
            return out + "--\n" + save;
        },
        &result, &error, 60000))
        << error;

    const size_t cut = result.find("--\n");
    ASSERT_NE(cut, std::string::npos);
    std::istringstream codes(result.substr(0, cut));
    const std::string save = result.substr(cut + 3);
    // Only a "-N" of an existing chain and a "-D" of a hook not made yet may fail.
    std::set<std::string> made, hooks;
    for (const auto& words : lines)
    {
        std::string line;
        for (const std::string& w : words)
            line += w + " ";
        int rc = -2;
        codes >> rc;
        const bool named = words[1] == "-t";
        const std::string table = named ? words[2] : "filter";
        const size_t op = named ? 3 : 1;
        const std::string key = table + " " + words.back();
        if (words[op] == "-N")
        {
            EXPECT_EQ(rc, made.count(key) ? 1 : 0) << line;
            made.insert(key);
        }
        else if (words[op] == "-D")
        {
            EXPECT_EQ(rc, hooks.count(key) ? 0 : 1) << line;
        }
        else
        {
            EXPECT_EQ(rc, 0) << line;
            if (words[op + 1] == "PREROUTING" || words[op + 1] == "FORWARD")
                hooks.insert(key);
        }
    }
    EXPECT_TRUE(codes.good());

    const std::vector<std::string> mangle = {
        "-A PREROUTING -m state --state NEW -j velmoAB",
        "-A velmoAB -m mac --mac-source 00:1b:47:01:ae:ce -j RETURN",
        "-A velmoAB -m mac --mac-source aa:bb:cc:dd:ee:ff -j LOG --log-prefix \"MAC blocked\"",
        "-A velmoAB -m mac --mac-source aa:bb:cc:dd:ee:ff -j DROP",
        "-A velmoAB -j RETURN",
    };
    EXPECT_EQ(Rules(save, "mangle"), mangle) << save;
    const std::vector<std::string> nat = {
        "-A PREROUTING -j velmonatAB",
        "-A velmonatAB -p tcp -m tcp --dport 8080 -j DNAT --to-destination 192.168.1.20:80",
        "-A velmonatAB -p udp -m udp --dport 53 -j DNAT --to-destination 192.168.1.21:5353",
        "-A velmonatAB -p tcp -m tcp --dport 4662 -j DNAT --to-destination 192.168.1.22:4662",
        "-A velmonatAB -p udp -m udp --dport 4662 -j DNAT --to-destination 192.168.1.22:4662",
        "-A velmonatAB -p tcp -m tcp --dport 6881:6889 -j DNAT --to-destination 192.168.1.23:6881-6889",
        "-A velmonatAB -j RETURN",
    };
    EXPECT_EQ(Rules(save, "nat"), nat) << save;
    const std::vector<std::string> filter = {
        "-A FORWARD -j velmopfAB",
        "-A velmopfAB -d 192.168.1.20/32 -p tcp -m tcp --dport 80 -j ACCEPT",
        "-A velmopfAB -d 192.168.1.21/32 -p udp -m udp --dport 5353 -j ACCEPT",
        "-A velmopfAB -d 192.168.1.22/32 -p tcp -m tcp --dport 4662 -j ACCEPT",
        "-A velmopfAB -d 192.168.1.22/32 -p udp -m udp --dport 4662 -j ACCEPT",
        "-A velmopfAB -d 192.168.1.23/32 -p tcp -m tcp --dport 6881:6889 -j ACCEPT",
        "-A velmopfAB -j RETURN",
    };
    EXPECT_EQ(Rules(save, "filter"), filter) << save;
}
