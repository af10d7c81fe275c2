// The exec logger that ./test.sh preloads into the build and every test:
// it logs each program started, and nothing it does shows in the process
// that starts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"

namespace {

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A child that shares its parent's memory and runs on a small stack of the
// parent's: the logger must fit in a few hundred bytes of it, and leave the
// errno that parent and child share as it was, whether or not it can log.
TEST(ExecLog, AChildSharingItsParentsMemoryStartsItsProgramAndLeavesTheParentAsItWas) {
    TemporaryDirectory directory;
    struct Case {
        std::filesystem::path log;
        std::string logged;
    } cases[] = {
        // A relative path is logged from the child's working directory.
        {directory.Path() / "exec.log", "/usr/bin/sh\n"},
        // The log cannot be opened: the child's failed open sets errno.
        {directory.Path() / "missing" / "exec.log", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        const ChildResult result =
            RunChild({.arguments = {EXEC_LOG_PROBE, "/usr", "bin/sh", "-c", "exit 7"},
                      .environment = {{"LD_PRELOAD", EXEC_LOG_LIBRARY}, {"VARNOKE_EXEC_LOG", c.log.string()}}});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("status 7\n"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("errno kept\n"), std::string::npos) << result.out;
        const size_t stackUsed = std::stoul(result.out.substr(result.out.find("stack ") + 6));
        EXPECT_LE(stackUsed, 1024u) << result.out;
        EXPECT_EQ(Contents(c.log), c.logged);
    }
}

// A process under a file-size limit smaller than the log: the logger's own
// write is skipped without SIGXFSZ, and the program started sees the same
// blocked and ignored signals, output and exit status as without the logger.
// A line that would cross the limit is not written in part.
TEST(ExecLog, UnderAFileSizeLimitTheStartedProgramRunsAsWithoutTheLogger) {
    TemporaryDirectory directory;
    const std::filesystem::path log = directory.Path() / "exec.log";
    constexpr long kLimit = 4096;
    const std::vector<std::string> command = {"/bin/sh", "-c",
                                              "grep -E '^Sig(Blk|Ign):' /proc/self/status; echo started; exit 3"};
    const ChildResult unlogged =
        RunChild({.arguments = command, .environment = {{"LD_PRELOAD", ""}}, .fileSizeLimit = kLimit});
    ASSERT_EQ(unlogged.exitCode, 3) << unlogged.err;
    ASSERT_NE(unlogged.out.find("started"), std::string::npos);
    struct Case {
        size_t logSize;
        bool logs;
    } cases[] = {{2 * kLimit, false}, {kLimit - 2, false}, {kLimit / 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logSize);
        const std::string before(c.logSize, '#');
        std::ofstream(log, std::ios::binary | std::ios::trunc) << before;
        const ChildResult logged =
            RunChild({.arguments = command,
                      .environment = {{"LD_PRELOAD", EXEC_LOG_LIBRARY}, {"VARNOKE_EXEC_LOG", log.string()}},
                      .fileSizeLimit = kLimit});
        EXPECT_EQ(logged.exitCode, unlogged.exitCode) << logged.err;
        EXPECT_EQ(logged.out, unlogged.out);
        const std::string after = Contents(log);
        if (c.logs) {
            ASSERT_GT(after.size(), before.size());
            EXPECT_EQ(after.substr(before.size()).find("grep\n"), after.size() - before.size() - 5) << after;
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

}  // namespace
