// Writing the skin's files and attaching the skin. This test runs from a
// directory that holds a marked build of the engine, as a program directory
// with its own jedata.dll would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include "app/deploy.h"
#include "app/embedded_files.h"
#include "runtime/files.h"
#include "tests/support/data_home.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own TemporaryDataHome, so files written by one test never reach the next, and
// the Windows directory starts empty except for what the test puts there.
class DeployTest : public testing::Test {
   protected:
    // The directory must exist before any write: the tests expect paths under C:\Windows to land
    // in it, and the listing helper would throw on a missing directory.
    void SetUp() override { ASSERT_TRUE(MakeDirectories(home_.WindowsDirectory())); }

    // The listing is sorted so that comparisons do not depend on directory iteration order.
    // Comparing it with an exact list shows that a write left no temporary or stray file beside
    // its target.
    std::vector<std::string> WindowsDirectoryEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home_.WindowsDirectory()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryDataHome home_;
};

TEST_F(DeployTest, WritesTheValuesInOrderSkippingEmptyOnes) {
    // The pieces are joined in order and the empty one adds nothing: "one" (3 bytes) + "\0two" (4)
    // + "three" (5) makes 12 bytes. The expected string needs the explicit length 12, or the
    // embedded NUL would cut it off at "one".
    EXPECT_TRUE(WriteBytesToFile("C:\\Windows\\a.bin", {"one", "", std::string_view("\0two", 4), "three"}));
    EXPECT_EQ(ReadWholeFile(home_.WindowsDirectory() + "/a.bin"), std::string("one\0twothree", 12));
    EXPECT_EQ(WindowsDirectoryEntries(), std::vector<std::string>{"a.bin"});
}

// A 10000-byte file is longer than the new content, so any old bytes left past the third would
// show up in the read.
TEST_F(DeployTest, ReplacesWhatTheFileHeldAndAnEmptyValueLeavesAnEmptyFile) {
    const std::string path = home_.WindowsDirectory() + "/a.bin";
    std::ofstream(path) << std::string(10000, 'x');
    EXPECT_TRUE(WriteBytesToFile("C:\\Windows\\a.bin", {"new"}));
    EXPECT_EQ(ReadWholeFile(path), "new");
    // A single empty piece still produces the file, with size zero, rather than removing it or
    // leaving the old "new".
    EXPECT_TRUE(WriteBytesToFile("C:\\Windows\\a.bin", {""}));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

// The inode shows whether the file was replaced or left alone: equal content keeps it, even when
// one piece is empty and when both sides are empty. A different last byte, one byte missing, one
// byte extra, or content where the file was empty all give a new file with the joined bytes.
TEST_F(DeployTest, AFileThatAlreadyHoldsTheBytesIsLeftAsItIs) {
    const std::string path = home_.WindowsDirectory() + "/a.bin";
    // Yields 0 when the file cannot be stat'ed, so a missing file never matches a real inode.
    auto inode = [&] {
        struct stat status {};
        return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const struct {
        std::string held;
        std::initializer_list<std::string_view> data;
        bool kept;
    } cases[] = {
        {"onetwo", {"one", "", "two"}, true}, {"", {""}, true},
        {"onetwx", {"one", "two"}, false},    {"onetw", {"one", "two"}, false},
        {"onetwo!", {"one", "two"}, false},   {"", {"one"}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.held);
        // Binary and trunc make the file hold exactly test.held, including the empty case, before
        // each write.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << test.held;
        const ino_t before = inode();
        ASSERT_TRUE(WriteBytesToFile("C:\\Windows\\a.bin", test.data));
        std::string expected;
        for (std::string_view value : test.data) expected += value;
        EXPECT_EQ(ReadWholeFile(path), expected);
        EXPECT_EQ(inode() == before, test.kept);
    }
    EXPECT_EQ(WindowsDirectoryEntries(), std::vector<std::string>{"a.bin"});
}

// Both an empty path and a default Text must be refused.
TEST_F(DeployTest, EmptyPathOrUnwritablePlaceGivesFalseAndLeavesNothingBehind) {
    EXPECT_FALSE(WriteBytesToFile("", {"data"}));
    EXPECT_FALSE(WriteBytesToFile(Text(), {"data"}));
    // A regular file where a directory is needed, and a directory where the
    // file should go: neither can be written, even by root.
    std::ofstream(home_.WindowsDirectory() + "/plain") << "keep";
    // "plain" is a regular file, so it cannot serve as the directory for a.bin.
    EXPECT_FALSE(WriteBytesToFile("C:\\Windows\\plain\\a.bin", {"data"}));
    fs::create_directory(home_.WindowsDirectory() + "/folder");
    EXPECT_FALSE(WriteBytesToFile("C:\\Windows\\folder", {"data"}));
    // Neither failed write may leave a partial file, and the existing "plain" keeps its bytes.
    EXPECT_EQ(WindowsDirectoryEntries(), (std::vector<std::string>{"folder", "plain"}));
    EXPECT_EQ(ReadWholeFile(home_.WindowsDirectory() + "/plain"), "keep");
}

TEST_F(DeployTest, ReaderOfTheOldFileKeepsItsBytesWhileThePathGetsTheNewOnes) {
    // A running instance maps its library like this; truncating the file
    // under it would take the pages away.
    const std::string path = home_.WindowsDirectory() + "/jedata.dll";
    const std::string old(8192, 'o');
    std::ofstream(path, std::ios::binary) << old;
    const int file = open(path.c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    // A private read-only mapping of all 8192 bytes, taken before the write, stands in for the
    // reader.
    void* mapped = mmap(nullptr, old.size(), PROT_READ, MAP_PRIVATE, file, 0);
    // Closing the descriptor does not end the mapping; it stays valid until munmap.
    close(file);
    ASSERT_NE(mapped, MAP_FAILED);

    EXPECT_TRUE(WriteBytesToFile("C:\\Windows\\jedata.dll", {"short"}));
    EXPECT_EQ(ReadWholeFile(path), "short");
    // The mapping still shows all 8192 old bytes while the path reads "short". This holds when the
    // path gets a new file rather than the old one being rewritten in place.
    EXPECT_EQ(std::string_view(static_cast<const char*>(mapped), old.size()), old);
    munmap(mapped, old.size());
}

TEST_F(DeployTest, DeployRewritesBothFilesAndBindsTheProgramDirectorysEngine) {
    // The stale files differ in size and content from the embedded images, so a skipped or partial
    // rewrite would fail the comparisons.
    std::ofstream(home_.WindowsDirectory() + "/jedata.dll") << std::string(300000, 'x');
    std::ofstream(home_.WindowsDirectory() + "/win8.she") << "stale";
    DeploySkin();
    EXPECT_EQ(ReadWholeFile(home_.WindowsDirectory() + "/jedata.dll"), SkinEngineImage);
    EXPECT_EQ(ReadWholeFile(home_.WindowsDirectory() + "/win8.she"), SkinFileImage);
    EXPECT_EQ(WindowsDirectoryEntries(), (std::vector<std::string>{"jedata.dll", "win8.she"}));
    // The marked engine beside this test binary took the call, and attached
    // the skin the deployment wrote, which a window shows.
    QWidget window;
    window.show();
    // The test build of the engine reports itself through this application property. A non-empty
    // style sheet shows that the skin was attached.
    EXPECT_EQ(qApp->property("skinEngine").toString(), QStringLiteral("jedata (test build)"));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
}

}  // namespace
