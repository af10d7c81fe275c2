// The installed program, started from its menu entry's Exec line in another
// working directory: it shows its window, of the entry's window class; it
// parses a page on loopback through the HTTP module and plays the sound
// through the browser module, both from the installed layout and neither
// from the build tree, which a program outside it never consults; it writes
// nothing under the prefix.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "tests/support/data_home.h"
#include "tests/support/program_driver.h"
#include "tests/support/site.h"
#include "tests/support/sound_server.h"

using namespace Qt::StringLiterals;

namespace {

namespace fs = std::filesystem;

constexpr char kDesktopEntry[] = "usr/share/applications/example.varnoke.Varnoke.desktop";

// Installs the one component there is by name, so that the install records
// its files in a manifest of its own, not in the one the install test reads.
bool InstallInto(const fs::path& root) {
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DESTDIR"_s, QString::fromStdString(root.string()));
    install.setProcessEnvironment(environment);
    install.start(u"" VARNOKE_CMAKE ""_s, {u"--install"_s, u"" VARNOKE_BUILD_DIR ""_s, u"--prefix"_s, u"/usr"_s,
                                           u"--component"_s, u"Unspecified"_s});
    return install.waitForFinished(60000) && install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
}

// Every entry under `root` with its size and modification time.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const auto size = entry.is_regular_file() ? entry.file_size() : 0;
        entries[fs::relative(entry.path(), root).string()] =
            std::to_string(size) + "@" + std::to_string(entry.last_write_time().time_since_epoch().count());
    }
    return entries;
}

// The value of `key` in the desktop entry; empty when it has none.
QString EntryValue(const fs::path& entry, const std::string& key) {
    std::ifstream file(entry);
    for (std::string line; std::getline(file, line);)
        if (line.starts_with(key + "=")) return QString::fromStdString(line.substr(key.size() + 1));
    return {};
}

// The module files the process has mapped.
std::set<std::string> MappedModules(qint64 processId) {
    std::ifstream maps("/proc/" + std::to_string(processId) + "/maps");
    std::set<std::string> modules;
    for (std::string line; std::getline(maps, line);)
        if (const size_t path = line.find('/');
            path != std::string::npos && line.ends_with(".so") && line.find("/varnoke_", path) != std::string::npos)
            modules.insert(line.substr(path));
    return modules;
}

TEST(InstalledProgram, RunsFromItsOwnLayoutAndNotFromTheBuildTree) {
    TemporaryDataHome home;
    const fs::path root = fs::path(home.Path()) / "root";
    ASSERT_TRUE(InstallInto(root));
    const std::map<std::string, std::string> installed = Snapshot(root);
    const QStringList exec = EntryValue(root / kDesktopEntry, "Exec").split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(exec, QStringList{u"varnoke"_s});

    SoundServer sounds(MakeTestSound(home.Path()));
    LoopbackSite pages;
    pages.Serve("/sound/9", SoundPage(sounds.Address("/sound.mp3"), "00:03", sounds.Address("/cover.jpg"), "安装"));

    // As a launcher runs the line: the command found through PATH.
    const QString bin = QString::fromStdString((root / "usr/bin").string());
    Program program("sh", QStringList{u"-c"_s, u"exec \"$@\""_s, u"sh"_s} + exec, QString::fromStdString(home.Path()),
                    {u"PATH="_s + bin + u":/usr/bin:/bin"_s});
    const QString window = program.WaitForWindow(u"^Varnoke - "_s);
    ASSERT_FALSE(window.isEmpty()) << program.StandardError().toStdString();
    // The desktop matches the window to its menu entry, and so to its icon.
    QProcess properties;
    properties.start(u"xprop"_s, {u"-id"_s, window, u"WM_CLASS"_s});
    properties.waitForFinished(10000);
    EXPECT_EQ(QString::fromUtf8(properties.readAllStandardOutput()).trimmed(),
              u"WM_CLASS(STRING) = \"%1\", \"%1\""_s.arg(EntryValue(root / kDesktopEntry, "StartupWMClass")));

    TypeText(window, QString::fromStdString(pages.Address("/sound/9")));
    PressKeys(window, {u"Tab"_s, u"space"_s});
    EXPECT_TRUE(WaitUntil([&] { return pages.Requests("/sound/9") == 4; }));
    PressKeys(window, {u"Tab"_s, u"space"_s});
    const QString listen = program.WaitForWindow(u"^正在试听：安装 - "_s);
    ASSERT_FALSE(listen.isEmpty()) << program.StandardError().toStdString();
    EXPECT_TRUE(sounds.WaitFor("/sound.mp3"));

    const std::string modules = (root / "usr/lib/varnoke/modules").string();
    EXPECT_EQ(MappedModules(program.ProcessId()),
              (std::set<std::string>{modules + "/varnoke_browser.so", modules + "/varnoke_wininet.so"}));

    PressKeys(listen, {u"Escape"_s});
    PressKeys(window, {u"Escape"_s});
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_EQ(Snapshot(root), installed);
}

TEST(InstalledProgram, ACopyOutsideTheBuildTreeNeverLoadsTheBuildsModules) {
    TemporaryDataHome home;
    const fs::path directory = fs::path(home.Path()) / "copy";
    fs::create_directory(directory);
    fs::copy_file(VARNOKE_EXECUTABLE, directory / "varnoke");
    LoopbackSite pages;
    pages.Serve("/sound/9", SoundPage("http://127.0.0.1/s.mp3", "00:03", "http://127.0.0.1/c.jpg", "复制"));

    Program program((directory / "varnoke").string());
    const QString window = program.WaitForWindow(u"^Varnoke - "_s);
    ASSERT_FALSE(window.isEmpty()) << program.StandardError().toStdString();
    TypeText(window, QString::fromStdString(pages.Address("/sound/9")));
    PressKeys(window, {u"Tab"_s, u"space"_s});
    const QString box = program.WaitForWindow(u"^错误$"_s);
    ASSERT_FALSE(box.isEmpty());
    PressKeys(box, {u"Return"_s});
    EXPECT_EQ(program.ExitCode(), 255);
    EXPECT_TRUE(program.StandardError().contains(u"无法找到指定DLL库文件“wininet.dll”中的输出命令“InternetOpenA”"_s));
    EXPECT_EQ(pages.Requests("/sound/9"), 0);
}

}  // namespace
