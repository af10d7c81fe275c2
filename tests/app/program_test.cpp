// The real executable, started as a user would start it and driven through
// the display with xdotool: deployment, fatal error boxes, two instances and
// one parse read back through the clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

#include <filesystem>
#include <fstream>

#include "tests/support/data_home.h"
#include "tests/support/program_driver.h"
#include "tests/support/shown_block.h"
#include "tests/support/site.h"

using namespace Qt::StringLiterals;

namespace {

namespace fs = std::filesystem;

const QString kErrorBoxName = u"^错误$"_s;

// The program shows the fatal error box for `message` and nothing else: its
// main window never became a window of the display, not even an unmapped one.
// Closing the box ends it with exit code -1.
void ExpectOnlyTheErrorBox(Program& program, const QString& message) {
    const QString box = program.WaitForWindow(kErrorBoxName);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_EQ(program.Windows(u".*"_s, true), QStringList{box});
    EXPECT_TRUE(program.Windows(kMainWindowName).isEmpty());
    PressKeys(box, {u"Return"_s});
    EXPECT_EQ(program.ExitCode(), 255);
    EXPECT_TRUE(program.StandardError().contains(u"运行时出错!\r\n\r\n错误信息："_s + message + u"\r\n"_s));
}

class ProgramTest : public testing::Test {
   protected:
    std::string Deployed(const char* name) const { return ReadWholeFile(home_.WindowsDirectory() + "/" + name); }

    TemporaryDataHome home_;
};

TEST_F(ProgramTest, StartWritesTheImagesShowsTheWindowAndExitsZero) {
    const std::string engine = ReadWholeFile(VARNOKE_SKIN_ENGINE_FILE);
    const std::string skin = ReadWholeFile(VARNOKE_SKIN_FILE);
    ASSERT_GT(engine.size(), 0u);
    for (const bool earlierStart : {false, true}) {
        SCOPED_TRACE(earlierStart);
        if (earlierStart) {
            std::ofstream(home_.WindowsDirectory() + "/jedata.dll", std::ios::trunc) << std::string(200000, 'x');
            std::ofstream(home_.WindowsDirectory() + "/win8.she", std::ios::trunc) << "old";
        }
        Program program(VARNOKE_EXECUTABLE);
        const QString window = program.WaitForWindow(kMainWindowName);
        ASSERT_FALSE(window.isEmpty());
        EXPECT_EQ(Deployed("jedata.dll"), engine);
        EXPECT_EQ(Deployed("win8.she"), skin);
        PressKeys(window, {u"Escape"_s});
        EXPECT_EQ(program.ExitCode(), 0);
    }
}

TEST_F(ProgramTest, NoLoadableEngineShowsOneErrorBoxAndExits255) {
    // A file where drive C's Windows directory should be: nothing can be
    // written there and no jedata.dll is found anywhere.
    fs::create_directories(fs::path(home_.WindowsDirectory()).parent_path());
    std::ofstream(home_.WindowsDirectory()) << "";
    Program program(VARNOKE_EXECUTABLE);
    ExpectOnlyTheErrorBox(program, u"无法找到指定DLL库文件“jedata.dll”中的输出命令“SkinH_AttachEx”"_s);
}

TEST_F(ProgramTest, EngineWithoutAdjustHsvFailsBeforeTheMainWindowIsShown) {
    // A program directory of its own, holding the program and an engine that
    // lacks the export; it is bound before the deployed one.
    const fs::path directory = fs::path(home_.Path()) / "program";
    fs::create_directory(directory);
    fs::copy_file(VARNOKE_EXECUTABLE, directory / "varnoke");
    fs::copy_file(VARNOKE_ENGINE_WITHOUT_HSV, directory / "jedata.dll");
    Program program((directory / "varnoke").string());
    ExpectOnlyTheErrorBox(program, u"无法找到指定DLL库文件“jedata.dll”中的输出命令“SkinH_AdjustHSV”"_s);
}

TEST_F(ProgramTest, AFatalErrorOnTheParsesWorkerShowsItsBoxAndEndsTheProgram) {
    // A program directory holding the program alone: the first fetch, on
    // the parse's worker thread, finds no HTTP layer to bind.
    const fs::path directory = fs::path(home_.Path()) / "program";
    fs::create_directory(directory);
    fs::copy_file(VARNOKE_EXECUTABLE, directory / "varnoke");
    Program program((directory / "varnoke").string());
    const QString window = program.WaitForWindow(kMainWindowName);
    ASSERT_FALSE(window.isEmpty());
    TypeText(window, u"http://127.0.0.1:9/sound/1"_s);
    PressKeys(window, {u"Tab"_s, u"space"_s});

    const QString box = program.WaitForWindow(kErrorBoxName);
    ASSERT_FALSE(box.isEmpty());
    // The box is the UI thread's, which still serves the display.
    EXPECT_FALSE(program.Windows(kMainWindowName, true).isEmpty());
    PressKeys(box, {u"Return"_s});
    EXPECT_EQ(program.ExitCode(), 255);
    const QString report =
        u"运行时出错!\r\n\r\n错误信息：无法找到指定DLL库文件“wininet.dll”中的输出命令“InternetOpenA”\r\n"_s;
    EXPECT_EQ(program.StandardError().count(report), 1);
}

TEST_F(ProgramTest, SecondInstanceRunsBesideTheFirst) {
    Program first(VARNOKE_EXECUTABLE);
    const QString firstWindow = first.WaitForWindow(kMainWindowName);
    ASSERT_FALSE(firstWindow.isEmpty());
    Program second(VARNOKE_EXECUTABLE);
    const QString secondWindow = second.WaitForWindow(kMainWindowName);
    ASSERT_FALSE(secondWindow.isEmpty());
    EXPECT_NE(firstWindow, secondWindow);
    EXPECT_EQ(Deployed("jedata.dll"), ReadWholeFile(VARNOKE_SKIN_ENGINE_FILE));

    // The first still takes input after the second rewrote the library it
    // runs, and shuts down cleanly through it.
    ASSERT_TRUE(first.Running());
    TypeText(firstWindow, u"typed"_s);
    PressKeys(firstWindow, {u"Escape"_s});
    EXPECT_EQ(first.ExitCode(), 0);
    ASSERT_TRUE(second.Running());
    PressKeys(secondWindow, {u"Escape"_s});
    EXPECT_EQ(second.ExitCode(), 0);
}

TEST_F(ProgramTest, ParsedBlockCopiesOutOfTheInformationBox) {
    LoopbackSite server;
    server.Serve("/sound/7", SoundPage("http://127.0.0.1/s/7.mp3", "04:01", "http://127.0.0.1/c/7.jpg", "海边的黄昏"));
    Program program(VARNOKE_EXECUTABLE);
    const QString window = program.WaitForWindow(kMainWindowName);
    ASSERT_FALSE(window.isEmpty());

    // The address box has the focus, its sample address selected.
    TypeText(window, QString::fromStdString(server.Address("/sound/7")));
    PressKeys(window, {u"Tab"_s, u"space"_s});
    // Keys pressed while the parse runs are dropped: copy once it has ended.
    WaitUntil([&] { return server.Requests("/sound/7") == 4; });
    QThread::msleep(300);
    PressKeys(window, {u"shift+Tab"_s, u"shift+Tab"_s, u"ctrl+a"_s, u"ctrl+c"_s});

    const QString expected =
        ShownBlock(u"海边的黄昏"_s, u"04:01"_s, u"http://127.0.0.1/c/7.jpg"_s, u"http://127.0.0.1/s/7.mp3"_s);
    QString copied;
    WaitUntil([&] { return (copied = QGuiApplication::clipboard()->text()) == expected; });
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(server.Requests("/sound/7"), 4);
    PressKeys(window, {u"Escape"_s});
    EXPECT_EQ(program.ExitCode(), 0);
}

}  // namespace
