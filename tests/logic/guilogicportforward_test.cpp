/*
 * Drives the GUI logic of the LogicTest fixture through the life of port-forwarding rules and
 * checks what gets stored, listed and sent to the router. A test sets rules or listeners, calls
 * the logic, reads the rules back and takes the scripts queued at the worker; some tests then feed
 * in a script result and call Pass() before checking again. Capabilities, settings and the rule
 * list carry over between steps, so the table tests replace the rules and drain the queue before
 * each case. Connected() has to come before any step that is expected to send a script.
 */
#include "logictestutil.h"

#include "logic/systemlocalpc.h"
#include "session/scriptgenerator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace
{
// Builds what the PC reports for one listening program. m_programPort joins program and port, so
// Listener("app", 8080) gives "app:8080", the name the automatic rule is later expected to carry.
CListeningProgram Listener(const std::string& program, uint16_t port, const char* ip = "192.168.1.10")
{
    CListeningProgram l;
    l.m_found = true;
    l.m_localIP = wxString::FromUTF8(ip);
    l.m_port = port;
    l.m_moduleName = wxString::FromUTF8(program);
    l.m_programPort = l.m_moduleName + wxString::Format(":%u", static_cast<unsigned>(port));
    return l;
}

// Builds a rule for a single router port: first and last port are both `from`, and `to` is the
// port on the PC. The pending and remove marks keep their defaults, since the logic is what sets
// them.
CPortForwardRule Rule(const char* name, bool automatic, int proto, const char* ip, uint16_t from, uint16_t to,
                      bool enabled = true)
{
    CPortForwardRule r;
    r.m_automatic = automatic;
    r.m_enabled = enabled;
    r.m_name = wxString::FromUTF8(name);
    // BeforeFirst returns the whole string if there is no colon, so "app:8080" gives "app" and a
    // manual "web" stays "web".
    r.m_program = r.m_name.BeforeFirst(':');
    r.m_proto = proto;
    r.m_ip = wxString::FromUTF8(ip);
    r.m_firstPort = r.m_lastPort = from;
    r.m_targetPort = to;
    return r;
}

// "auto app:8080 on", "manual web off", "auto app:8080 off remove".
std::vector<std::string> Describe(const std::vector<CPortForwardRule>& rules)
{
    std::vector<std::string> out;
    for (const CPortForwardRule& r : rules)
        out.push_back(std::string(r.m_automatic ? "auto " : "manual ") + r.m_name.ToStdString() +
                      (r.m_enabled ? " on" : " off") + (r.m_remove ? " remove" : ""));
    return out;
}

// Adds to LogicTest a bound page that records port-forwarding notifications, plus helpers that
// read the rules and scripts back.
class PortForward : public LogicTest
{
protected:
    PortForward() : status(NewBind()) {}

    // Hides the base Connected() and calls it last, so that the capability, the automatic switch
    // and the status page are in place before the link comes up.
    void Connected()
    {
        g_routerCaps.port_forward = true;
        logic.SetAutoPortForward(true);
        logic.AddTask(CPollingTask(CMD_PORT_FORWARD_STATE, CMD_PORT_FORWARD_STATE, &status));
        LogicTest::Connected();
    }
    // The port-forwarding scripts waiting at the worker.
    std::vector<CCommand> Scripts()
    {
        // The qualified call reaches the base method; a plain Scripts() would call itself. Tag 1
        // marks port-forwarding scripts, and a script queued with another tag fails the running
        // test here.
        const std::vector<CCommand> out = LogicTest::Scripts();
        for (const CCommand& c : out)
            EXPECT_EQ(c.m_param, 1);
        return out;
    }
    // The pointer leads into a static copy that the next Find() replaces, so use it at once and
    // look the rule up again after each change. It is null if no rule has exactly this name.
    const CPortForwardRule* Find(const char* name)
    {
        static std::vector<CPortForwardRule> copy;
        copy = logic.GetPortForwardRules();
        for (const CPortForwardRule& r : copy)
            if (r.m_name == wxString::FromUTF8(name))
                return &r;
        return nullptr;
    }
    // The leading :: picks the function above; without it the name would resolve to this member,
    // which takes no argument.
    std::vector<std::string> Describe() const { return ::Describe(logic.GetPortForwardRules()); }

    CRecordingBind& status;
};
} // namespace

TEST_F(PortForward, RulesAreStoredSentAndAppliedByTheResult)
{
    Connected();
    CPortForwardRule automatic = Rule("app:8080", true, 1, "192.168.1.10", 8080, 8080);
    const std::vector<CPortForwardRule> rules = {Rule("web", false, 1, "192.168.1.20", 80, 8080),
                                                 Rule("dns", false, 2, "192.168.1.30", 53, 53, false), automatic};
    // Drops what connecting may have recorded, so the values checked below come from this one
    // change.
    status.values.clear();
    logic.SetPortForwardRules(rules);

    // Saving leaves out the automatic rule, which is derived from the listeners, but keeps the
    // disabled manual one in its place.
    const std::vector<CPortForwardRule> stored = settings.LoadPortForward();
    ASSERT_EQ(stored.size(), 2u) << "manual rules only";
    EXPECT_EQ(stored[0].m_name, wxS("web"));
    EXPECT_FALSE(stored[1].m_enabled);

    std::vector<CCommand> scripts = Scripts();
    ASSERT_EQ(scripts.size(), 1u);
    // The script is built from the full list, with the disabled and the automatic rule in it. The
    // expected text comes from a generator on the same config, so this checks which rules go in
    // and not the wording.
    EXPECT_EQ(scripts[0].m_text, CScriptGenerator(&config).BuildPortForwardScript(rules));
    std::vector<CPortForwardRule> applied = logic.GetPortForwardRules();
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_TRUE(applied[0].m_pending);
    EXPECT_TRUE(applied[1].m_pending) << "manual, though disabled";
    EXPECT_TRUE(applied[2].m_pending) << "automatic and enabled";
    // One notification for the new rules; the second one below comes once the router has answered.
    EXPECT_EQ(status.values, std::vector<unsigned>({0}));

    // The last argument is the tag of the script this result answers. With tag 1 it counts as the
    // answer to the port-forwarding script and clears the pending marks.
    Worker().Result(CMD_RUN_SCRIPT, 0, "", 0, 1);
    Pass();
    EXPECT_EQ(CountLogged("Port Forward rules applied"), 1u);
    for (const CPortForwardRule& r : logic.GetPortForwardRules())
        EXPECT_FALSE(r.m_pending);
    EXPECT_EQ(status.values, std::vector<unsigned>({0, 0}));

    // Without the capability nothing at all happens.
    g_routerCaps.port_forward = false;
    logic.SetPortForwardRules(rules);
    EXPECT_TRUE(Scripts().empty());
    for (const CPortForwardRule& r : logic.GetPortForwardRules())
        EXPECT_FALSE(r.m_pending);
    // Still the two values from before: the page is not notified either.
    EXPECT_EQ(status.values.size(), 2u);
}

// A pending mark stands for a script whose result is awaited. With no link none can go out, so the
// rule is kept without the mark.
TEST_F(PortForward, WithoutConnectionRulesAreNotMarkedPending)
{
    logic.SetPortForwardRules({Rule("web", false, 1, "192.168.1.20", 80, 8080)});
    EXPECT_FALSE(logic.GetPortForwardRules()[0].m_pending);
}

// Each case runs one listener through the policy settings. A rule appears in all of them; the
// policy decides only whether it is enabled.
TEST_F(PortForward, AutomaticRuleFollowsThePolicies)
{
    struct Case
    {
        const char* name;
        bool allowPolicy;
        CPropertyStorage::TextList allow, block;
        std::string program;
        uint16_t port;
        // Stored as pf_auto_st, an inclusive lower bound: with 1024, port 80 gives a disabled rule
        // and port 1024 an enabled one.
        int lowest;
        bool autoOn;
        bool enabled;
    };
    // List entries match without regard to case and as part of the program name:
    // "vmware-authd.exe" blocks "VMware-Authd.EXE", and "myapp" allows "/opt/MyApp-2".
    const Case cases[] = {
        {"block policy, not blocked", false, {}, {"System", "vmware-authd.exe"}, "myapp", 8080, 1024, true, true},
        {"block policy, blocked in any case", false, {}, {"vmware-authd.exe"}, "VMware-Authd.EXE", 8080, 1024,
         true, false},
        {"allow policy, allowed", true, {"myapp"}, {}, "/opt/MyApp-2", 8080, 1024, true, true},
        {"allow policy, not allowed", true, {"other"}, {}, "myapp", 8080, 1024, true, false},
        {"below the lowest port", false, {}, {}, "myapp", 80, 1024, true, false},
        {"at the lowest port", false, {}, {}, "myapp", 1024, 1024, true, true},
        {"automatic forwarding off", false, {}, {}, "myapp", 8080, 1024, false, false},
    };
    Connected();
    for (const Case& c : cases)
    {
        // Removes the rule of the case before, and Take() then drops the script this queues;
        // otherwise the count at the end of the loop would be too high.
        logic.SetPortForwardRules({});
        Worker().Take();
        settings.SetBool("pf_allow_policy", c.allowPolicy);
        settings.SetList("pf_allow", c.allow);
        settings.SetPFBlockList(c.block);
        settings.SetInt("pf_auto_st", c.lowest);
        logic.SetAutoPortForward(c.autoOn);
        pc.listeners = {Listener(c.program, c.port)};
        logic.AutoPortForward();
        const std::vector<CPortForwardRule> rules = logic.GetPortForwardRules();
        ASSERT_EQ(rules.size(), 1u) << c.name;
        const CPortForwardRule& r = rules[0];
        EXPECT_TRUE(r.m_automatic);
        EXPECT_EQ(r.m_name, wxString::FromUTF8(c.program) + wxString::Format(":%u", static_cast<unsigned>(c.port)));
        EXPECT_EQ(r.m_program, wxString::FromUTF8(c.program));
        EXPECT_EQ(r.m_proto, CPortForwardRule::PROTO_TCP);
        EXPECT_EQ(r.m_ip, wxS("192.168.1.10"));
        EXPECT_EQ(r.m_firstPort, c.port);
        EXPECT_EQ(r.m_lastPort, c.port);
        EXPECT_EQ(r.m_targetPort, c.port);
        EXPECT_EQ(r.m_enabled, c.enabled) << c.name;
        // A new rule is sent even when it is disabled.
        EXPECT_EQ(Scripts().size(), 1u) << c.name;
    }
}

// Goes the whole way from listener to log entry, starting from the periodic Notify() rather than
// from a direct call of AutoPortForward().
TEST_F(PortForward, ListenerOnPort8080BecomesAnEnabledRuleAndIsApplied)
{
    Connected();
    pc.listeners = {Listener("myapp", 8080)};
    logic.Notify();
    EXPECT_EQ(Describe(), std::vector<std::string>({"auto myapp:8080 on"}));
    const std::vector<CCommand> scripts = Scripts();
    ASSERT_EQ(scripts.size(), 1u);
    const std::string text = scripts[0].m_text.ToStdString();
    // A literal check of the generated rule: the router port is written as a range, 8080:8080 for
    // a single port, and the target is the listener's own address and port.
    EXPECT_NE(text.find(" -p tcp --dport 8080:8080 -j DNAT --to 192.168.1.10:8080\n"), std::string::npos) << text;
    Worker().Result(CMD_RUN_SCRIPT, 0, text, 0, 1);
    Pass();
    EXPECT_TRUE(Logged("Port Forward rules applied"));
}

// The fixture's Connected() is not called, so automatic forwarding is switched on here by hand.
// The listener is still shown as a rule, but disabled.
TEST_F(PortForward, WithoutConnectionListenersGetDisabledRules)
{
    logic.SetAutoPortForward(true);
    pc.listeners = {Listener("myapp", 8080)};
    logic.AutoPortForward();
    EXPECT_EQ(Describe(), std::vector<std::string>({"auto myapp:8080 off"}));
}

// Two passes per case show that a change is sent once and that a second pass over the same
// listeners sends nothing more.
TEST_F(PortForward, AutomaticRulesFollowTheListenersOverTwoTicks)
{
    typedef std::vector<std::string> Rules;
    struct Case
    {
        const char* name;
        std::vector<CPortForwardRule> initial;
        std::vector<CListeningProgram> first, second;
        Rules afterFirst, afterSecond;
        bool sentFirst, sentSecond;
    };
    const Case cases[] = {
        {"create", {}, {Listener("app", 8080)}, {Listener("app", 8080)}, {"auto app:8080 on"},
         {"auto app:8080 on"}, true, false},
        {"a manual rule's name gets a #",
         {Rule("app:8080", false, 0, "192.168.1.20", 9000, 9001)},
         {Listener("app", 8080)},
         {Listener("app", 8080)},
         {"manual app:8080 on", "auto app:8080# on"},
         {"manual app:8080 on", "auto app:8080# on"},
         true,
         false},
        {"gone: marked, then erased",
         {Rule("app:8080", true, 1, "192.168.1.10", 8080, 8080)},
         {},
         {},
         {"auto app:8080 off remove"},
         {},
         true,
         false},
        {"renamed to its listener",
         {Rule("old:8080", true, 1, "192.168.1.10", 8080, 8080)},
         {Listener("new", 8080)},
         {Listener("new", 8080)},
         {"auto new:8080 on"},
         {"auto new:8080 on"},
         true,
         false},
        {"a manual rule to the port covers it",
         {Rule("web", false, 1, "192.168.1.10", 80, 8080)},
         {Listener("app", 8080)},
         {Listener("app", 8080)},
         {"manual web on"},
         {"manual web on"},
         false,
         false},
        {"the router port is taken by a manual rule",
         {Rule("other", false, 0, "192.168.1.20", 8080, 9999)},
         {Listener("app", 8080)},
         {Listener("app", 8080)},
         {"manual other on"},
         {"manual other on"},
         false,
         false},
        {"a UDP rule leaves a TCP listener",
         {Rule("game", false, 2, "192.168.1.10", 27015, 27015)},
         {Listener("game", 27015)},
         {Listener("game", 27015)},
         {"manual game on", "auto game:27015 on"},
         {"manual game on", "auto game:27015 on"},
         true,
         false},
        {"appears in the second tick", {}, {}, {Listener("app", 8080)}, {}, {"auto app:8080 on"}, false, true},
    };
    Connected();
    for (const Case& c : cases)
    {
        logic.SetPortForwardRules(c.initial);
        // Discards the script for the initial rules, so that only scripts from the two passes are
        // counted.
        Worker().Take();
        pc.listeners = c.first;
        status.values.clear();
        logic.AutoPortForward();
        EXPECT_EQ(Describe(), c.afterFirst) << c.name;
        EXPECT_EQ(Scripts().size(), c.sentFirst ? 1u : 0u) << c.name;
        pc.listeners = c.second;
        logic.AutoPortForward();
        EXPECT_EQ(Describe(), c.afterSecond) << c.name;
        EXPECT_EQ(Scripts().size(), c.sentSecond ? 1u : 0u) << c.name;
        // The page may stay silent only if neither pass sent a script and the rules are the same
        // after both, as with "a manual rule to the port covers it".
        EXPECT_EQ(status.values.empty(), !c.sentFirst && !c.sentSecond && c.afterFirst == c.afterSecond)
            << c.name << ": the page is told of every change";
    }
}

// While a policy list can express the user's choice, toggling edits the list and the rule stays
// automatic.
TEST_F(PortForward, ToggleFollowsThePolicyLists)
{
    Connected();
    settings.SetBool("pf_allow_policy", true);
    // "MyApp" allows "/opt/myapp" as a part of its name, in any case.
    settings.SetList("pf_allow", {"MyApp"});
    pc.listeners = {Listener("/opt/myapp", 8080)};
    logic.AutoPortForward();
    ASSERT_TRUE(Find("/opt/myapp:8080"));
    EXPECT_TRUE(Find("/opt/myapp:8080")->m_enabled);

    logic.ToggleRuleEnabled(wxS("/opt/myapp:8080"));
    // Switching off removes the entry that matched, though it was not the full program name.
    // Switching on again adds the full name "/opt/myapp", so the list does not return to "MyApp".
    EXPECT_TRUE(settings.GetPFAllowList().empty());
    EXPECT_FALSE(Find("/opt/myapp:8080")->m_enabled);
    EXPECT_TRUE(Find("/opt/myapp:8080")->m_automatic);
    EXPECT_TRUE(Find("/opt/myapp:8080")->m_pending);
    logic.ToggleRuleEnabled(wxS("/opt/myapp:8080"));
    EXPECT_EQ(settings.GetPFAllowList(), CPropertyStorage::TextList({"/opt/myapp"}));
    EXPECT_TRUE(Find("/opt/myapp:8080")->m_enabled);
    EXPECT_TRUE(Find("/opt/myapp:8080")->m_automatic);

    // Under the block policy the direction is reversed: off appends the program after "System", on
    // takes it out again and leaves "System" alone.
    settings.SetBool("pf_allow_policy", false);
    settings.SetPFBlockList({"System"});
    logic.ToggleRuleEnabled(wxS("/opt/myapp:8080"));
    EXPECT_EQ(settings.GetPFBlockList(), CPropertyStorage::TextList({"System", "/opt/myapp"}));
    EXPECT_FALSE(Find("/opt/myapp:8080")->m_enabled);
    logic.ToggleRuleEnabled(wxS("/opt/myapp:8080"));
    EXPECT_EQ(settings.GetPFBlockList(), CPropertyStorage::TextList({"System"}));
    EXPECT_TRUE(Find("/opt/myapp:8080")->m_enabled);
    EXPECT_TRUE(Find("/opt/myapp:8080")->m_automatic);
}

// A program name holding the list separator goes into the list as one item; it cannot
// put its parts (which other programs' names contain) there.
TEST_F(PortForward, ToggleKeepsAProgramNameWithAHashOneItem)
{
    Connected();
    settings.SetPFBlockList({"System"});
    pc.listeners = {Listener("a#b", 8080), Listener("bar", 9090)};
    logic.AutoPortForward();
    ASSERT_TRUE(Find("a#b:8080"));
    ASSERT_TRUE(Find("a#b:8080")->m_enabled);
    logic.ToggleRuleEnabled(wxS("a#b:8080"));
    // The separator is replaced, giving "a_b". That entry does not match "a#b", so the rule turns
    // manual to stay off.
    EXPECT_EQ(settings.GetPFBlockList(), CPropertyStorage::TextList({"System", "a_b"}));
    EXPECT_FALSE(Find("a#b:8080")->m_enabled);
    EXPECT_FALSE(Find("a#b:8080")->m_automatic) << "the list cannot hold it";
    // Had the name been split into "a" and "b", either part would match "bar" and this pass would
    // disable its rule.
    logic.AutoPortForward();
    EXPECT_TRUE(Find("bar:9090")->m_enabled);
}

// Port 80 is held back by the port limit, which no list entry can lift. The toggle therefore turns
// the rule into an enabled manual one.
TEST_F(PortForward, ToggleThatTheListsCannotDoMakesTheRuleManual)
{
    Connected();
    pc.listeners = {Listener("myapp", 80)};
    logic.AutoPortForward();
    ASSERT_TRUE(Find("myapp:80"));
    EXPECT_FALSE(Find("myapp:80")->m_enabled) << "below pf_auto_st";
    logic.ToggleRuleEnabled(wxS("myapp:80"));
    EXPECT_FALSE(Find("myapp:80")->m_automatic);
    EXPECT_TRUE(Find("myapp:80")->m_enabled);
    EXPECT_TRUE(Find("myapp:80")->m_pending);
}

TEST_F(PortForward, ToggleOfAManualRuleTwiceRestoresIt)
{
    Connected();
    logic.SetPortForwardRules({Rule("web", false, 1, "192.168.1.20", 80, 8080)});
    // Clears the pending mark left by setting the rules, so the mark checked below can only come
    // from the toggle.
    logic.OnPortForwardApplied();
    logic.ToggleRuleEnabled(wxS("web"));
    EXPECT_FALSE(Find("web")->m_enabled);
    EXPECT_TRUE(Find("web")->m_pending);
    logic.ToggleRuleEnabled(wxS("web"));
    EXPECT_TRUE(Find("web")->m_enabled);
    EXPECT_FALSE(Find("web")->m_automatic);
    // A name without a rule is ignored. The block list also stays empty, since toggling a manual
    // rule changes only the rule.
    logic.ToggleRuleEnabled(wxS("nothing"));
    EXPECT_EQ(Describe(), std::vector<std::string>({"manual web on"}));
    EXPECT_TRUE(settings.GetPFBlockList().empty());
}

TEST_F(PortForward, ToggleWithoutConnectionDoesNothing)
{
    logic.SetPortForwardRules({Rule("web", false, 1, "192.168.1.20", 80, 8080)});
    logic.ToggleRuleEnabled(wxS("web"));
    EXPECT_TRUE(Find("web")->m_enabled);
    EXPECT_FALSE(Find("web")->m_pending);
}

// A socket of this test, listening on every address, as the real PC reports it.
TEST_F(PortForward, RealListeningSocketBecomesAnAutomaticRule)
{
    CSystemLocalPC realPC;
    // A second logic object that reads the real system but takes its worker and clock from the
    // fixture.
    CGUILogic real(host, [this](wxEvtHandler*) -> ILinkWorker* { return MakeWorker(); }, &realPC,
                   [this] { return now; });
    real.SetAutoPortForward(true);
    CConParams params = Params();
    params.m_host = wxS("127.0.0.1");
    real.CreateLinkToRouter(params);
    // The link counts as established only after this answer has been processed.
    Worker().Result(CMD_ROUTER_MAC, 1);
    real.ProcessResults();
    ASSERT_TRUE(real.IsConnected());

    // The loopback is no adapter on the router's network: only a listener on every
    // address is reachable, with no address of its own.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the kernel choose a free port, which getsockname() reads back once the socket is
    // bound.
    a.sin_port = 0;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const uint16_t port = ntohs(a.sin_port);
    ASSERT_GE(port, 1024);

    // Looks the rule up by router port, because other programs listening on this machine may get
    // rules too. The static list keeps the returned pointer valid until the next call.
    auto mine = [&]() -> const CPortForwardRule* {
        static std::vector<CPortForwardRule> rules;
        rules = real.GetPortForwardRules();
        for (const CPortForwardRule& r : rules)
            if (r.m_firstPort == port)
                return &r;
        return nullptr;
    };
    real.AutoPortForward();
    const CPortForwardRule* rule = mine();
    ASSERT_TRUE(rule) << "port " << port;
    EXPECT_TRUE(rule->m_automatic);
    EXPECT_TRUE(rule->m_enabled);
    // The expected program is the running test binary itself, so renaming that binary means
    // changing these names.
    EXPECT_EQ(rule->m_name, wxString::Format("velmora_logic_tests:%u", static_cast<unsigned>(port)));
    EXPECT_EQ(rule->m_program, wxS("velmora_logic_tests"));
    EXPECT_EQ(rule->m_targetPort, port);
    // A listener on all addresses has no address of its own, so the rule's address stays empty.
    EXPECT_TRUE(rule->m_ip.empty());

    // Closing the socket ends the listener: the next pass marks the rule for removal and the one
    // after erases it.
    close(fd);
    real.AutoPortForward();
    ASSERT_TRUE(mine());
    EXPECT_TRUE(mine()->m_remove);
    real.AutoPortForward();
    EXPECT_FALSE(mine());
    real.Stop();
}
