#include "platform/processrun.h"

#include "peers/testutil.h"

#include <gtest/gtest.h>

TEST(ProcessRun, OutputAndStatusOfAProgramRunWithoutAShell)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> argv;
        int status;
        std::string output;
    } cases[] = {
        {"stdout and stderr in order", {"/bin/sh", "-c", "echo out; echo err >&2; echo end", "x"}, 0, "out\nerr\nend\n"},
        {"exit status", {"/bin/sh", "-c", "echo bye; exit 3"}, 3, "bye\n"},
        {"arguments are not split or expanded", {"/bin/echo", "a b", "$HOME", "*", ";", "`id`"}, 0, "a b $HOME * ; `id`\n"},
        {"stdin is empty", {"/bin/cat"}, 0, ""},
        {"killed by a signal", {"/bin/sh", "-c", "kill -9 $$"}, -1, ""},
        {"no such program", {"/nonexistent/program"}, -1, ""},
        {"relative path", {"sh", "-c", "echo no"}, -1, ""},
        {"empty", {}, -1, ""},
        {"NUL in an argument", {"/bin/echo", std::string("a\0b", 3)}, -1, ""},
    };
    for (const Case& c : cases)
    {
        std::string out = "stale";
        EXPECT_EQ(RunAndCapture(c.argv, &out, 5000), c.status) << c.what;
        EXPECT_EQ(out, c.output) << c.what;
    }
}

TEST(ProcessRun, ProgramThatRunsTooLongIsKilled)
{
    std::string out;
    long long start = testutil::NowMs();
    EXPECT_EQ(RunAndCapture({"/bin/sh", "-c", "echo started; exec sleep 30"}, &out, 300), -1);
    EXPECT_LT(testutil::NowMs() - start, 3000);
    EXPECT_EQ(out, "started\n");
}

TEST(ProcessRun, OutputIsCappedAndTheIdleHandlerRuns)
{
    std::string out;
    int idleCalls = 0;
    EXPECT_EQ(RunAndCapture({"/bin/sh", "-c", "head -c 100000 /dev/zero"}, &out, 5000, [&] { ++idleCalls; }, 1000), 0);
    EXPECT_EQ(out, std::string(1000, '\0'));
    EXPECT_GE(idleCalls, 1);
}

TEST(ProcessRun, IdleHandlerThatThrowsEndsTheProgram)
{
    std::string out;
    long long start = testutil::NowMs();
    EXPECT_THROW(RunAndCapture({"/bin/sleep", "30"}, &out, 5000, [] { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_LT(testutil::NowMs() - start, 3000);
}
