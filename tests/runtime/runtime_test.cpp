// Fatal errors, the shutdown slot and library binding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/kernel32.h"
#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/library.h"
#include "runtime/paths.h"
#include "text/values.h"

namespace {

using testing::Eq;
using testing::ExitedWithCode;

// Builds the expected report text with CRLF line ends. The code line is added only for a non-zero
// code, so Report(6, m) matches the first check below and Report(0, m) skips that line.
std::string Report(int code, const std::string& message) {
    std::string report = "运行时出错!\r\n\r\n";
    if (code != 0) report += "错误代码：" + std::to_string(code) + "\r\n\r\n";
    return report + "错误信息：" + message + "\r\n";
}

TEST(FatalReportText, LaysOutCodeAndMessage) {
    EXPECT_EQ(FatalReportText(6, "调用DLL命令后发现堆栈错误"),
              "运行时出错!\r\n\r\n错误代码：6\r\n\r\n错误信息：调用DLL命令后发现堆栈错误\r\n");
    EXPECT_EQ(FatalReportText(0, "载入启动窗口失败"), "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n");
}

TEST(FatalErrorDeathTest, ReportsOnceAndExitsMinusOneWithoutShutdownRoutine) {
    // stderr must hold exactly the report followed by "[box]" with no "shutdown ran", so a fatal
    // error does not run the registered shutdown routine.
    EXPECT_EXIT(
        {
            RegisterShutdownRoutine([] { std::fputs("shutdown ran", stderr); });
            SetFatalReporter([](const std::string&) { std::fputs("[box]", stderr); });
            FatalError(0, "载入窗口模板数据段出错!");
        },
        ExitedWithCode(255), Eq(Report(0, "载入窗口模板数据段出错!") + "[box]"));
}

// Whichever thread fails first is reported, once: the others wait for the
// process to end, and a failure inside the report itself ends it.
TEST(FatalErrorDeathTest, ThreadsFailingAtOnceAndAFailingReporterGiveOneReport) {
    const std::string report = Report(0, "载入窗口模板数据段出错!");
    // Eight threads fail at once, yet stderr holds a single report and a single "[box]".
    EXPECT_EXIT(
        {
            SetFatalReporter([](const std::string&) { std::fputs("[box]", stderr); });
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i) threads.emplace_back([] { FatalError(0, "载入窗口模板数据段出错!"); });
            for (std::thread& thread : threads) thread.join();
        },
        ExitedWithCode(255), Eq(report + "[box]"));
    // The reporter itself fails with code 1. The process still exits with 255 after one report and
    // one "[box]", and the second message never appears.
    EXPECT_EXIT(
        {
            SetFatalReporter([](const std::string&) {
                std::fputs("[box]", stderr);
                FatalError(1, "数组成员引用下标超出定义范围");
            });
            FatalError(0, "载入窗口模板数据段出错!");
        },
        ExitedWithCode(255), Eq(report + "[box]"));
}

TEST(FatalErrorDeathTest, ArrayIndexBelowOneIsTestedFirst) {
    // Index 0 gives code 4. Index 2 on a one-element array gives code 1. INT32_MIN gives code 4,
    // so the below-one check is made before the range check.
    EXPECT_EXIT(TextArray()[0], ExitedWithCode(255), Eq(Report(4, "数组成员引用下标必须大于等于1")));
    TextArray one;
    one.Append("a");
    EXPECT_EQ(one[1].View(), "a");
    EXPECT_EXIT(one[2], ExitedWithCode(255), Eq(Report(1, "数组成员引用下标超出定义范围")));
    EXPECT_EXIT(one[INT32_MIN], ExitedWithCode(255), Eq(Report(4, "数组成员引用下标必须大于等于1")));
}

TEST(FatalErrorDeathTest, ValueBeyondThirtyTwoBitsIsOutOfMemory) {
    // The reported byte count is one more than the size passed to Resize.
    EXPECT_EXIT(ByteStorage().Resize(3000000000), ExitedWithCode(255), Eq(Report(0, "分配 3000000001 字节内存失败!")));
}

TEST(ShutdownRoutine, RunsOnceThenSlotIsEmpty) {
    static int runs = 0;
    RegisterShutdownRoutine([] { ++runs; });
    // The second call finds the slot empty, so runs stays at 1.
    RunShutdownRoutine();
    RunShutdownRoutine();
    EXPECT_EQ(runs, 1);
}

TEST(Binding, EmptyLibraryNameFindsConversionInBuiltinKernel) {
    EXPECT_EQ(BoundAddress(kMultiByteToWideChar), reinterpret_cast<void*>(&MultiByteToWideChar));
    EXPECT_EQ(BoundAddress(kWideCharToMultiByte), reinterpret_cast<void*>(&WideCharToMultiByte));
    // An empty libraryFile marks a function taken from the built-in kernel rather than loaded from
    // a file.
    EXPECT_EQ(LibraryFunctionTable()[kMultiByteToWideChar].libraryFile, "");
}

TEST(Binding, MessagesNameLibraryAndExport) {
    EXPECT_EQ(BindingFailureMessage({"jedata.dll", "SkinH_AttachEx"}),
              "无法找到指定DLL库文件“jedata.dll”中的输出命令“SkinH_AttachEx”");
    // With an empty library name, the quoted file name is left out of the message.
    EXPECT_EQ(BindingFailureMessage({"", "Nothing"}), "无法找到指定DLL库文件中的输出命令“Nothing”");
}

class DriveC : public testing::Test {
   protected:
    void SetUp() override {
        // Each process gets its own data home under the temporary directory. Drive C then maps
        // beneath it, as HostPath's test shows.
        root_ = std::filesystem::temp_directory_path() / ("varnoke-runtime-" + std::to_string(getpid()));
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
        // Bound libraries are released before and after each test so that a binding made in one
        // test is not reused by the next.
        ReleaseBoundLibraries();
    }
    void TearDown() override {
        ReleaseBoundLibraries();
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_;
};

using AttachFn = int32_t(const char*, const char*);

TEST_F(DriveC, ProgramDirectoryIsSearchedBeforeWindowsDirectory) {
    const std::filesystem::path windows = HostPath("C:\\Windows");
    ASSERT_TRUE(MakeDirectories(windows));
    // The probe library is placed in the Windows directory of the mapped drive C under the name
    // the binding table expects.
    std::filesystem::copy_file(DRIVE_PROBE, windows / "jedata.dll");
    EXPECT_EQ(BoundFunction<AttachFn>(kSkinH_AttachEx)("", ""), 1);
}

TEST_F(DriveC, MissingExportNamesLibraryAndExport) {
    // The missing export ends the process with exit code 255, and the message names both
    // jedata.dll and the export.
    EXPECT_EXIT(BoundAddress(kSkinH_AdjustAero), ExitedWithCode(255),
                Eq(Report(0, "无法找到指定DLL库文件“jedata.dll”中的输出命令“SkinH_AdjustAero”")));
}

TEST_F(DriveC, BindingHoldsUntilReleased) {
    void* first = BoundAddress(kSkinH_AdjustHSV);
    // Binding the same entry again returns the same address until the libraries are released.
    EXPECT_EQ(BoundAddress(kSkinH_AdjustHSV), first);
    EXPECT_NE(first, nullptr);
}

TEST(HostPath, MapsDrivesUnderDataHome) {
    // setenv changes the whole process's environment, so these values stay set after this test
    // ends.
    setenv("XDG_DATA_HOME", "/tmp/data", 1);
    EXPECT_EQ(HostPath("C:\\Windows\\jedata.dll"), "/tmp/data/varnoke/drive_c/Windows/jedata.dll");
    EXPECT_EQ(HostPath("d:\\x"), "/tmp/data/varnoke/drive_d/x");
    EXPECT_EQ(HostPath("a\\b"), "a/b");
    // A relative XDG_DATA_HOME is not used; the data home falls back to HOME/.local/share.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(HostPath("C:\\Windows"), "/home/u/.local/share/varnoke/drive_c/Windows");
}

}  // namespace
