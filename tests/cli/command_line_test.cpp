// The real program run with arguments, without a display, against sound
// sites on 127.0.0.1.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <thread>

#include "cli/progress.h"
#include "command_line_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/site.h"
#include "tests/support/temporary_directory.h"

namespace fs = std::filesystem;

namespace {

// Seventy-three '=' signs frame each block, above and below.
const std::string kSeparator(73, '=');

// The text that info prints for one page without --json: the separator, then each of the four
// labelled fields followed by a blank line, then the separator again.
std::string Block(std::string_view name, std::string_view duration, std::string_view cover, std::string_view link) {
    return kSeparator + "\n\n声音名称：" + std::string(name) + "\n\n声音时长：" + std::string(duration) +
           "\n\n声音封面：" + std::string(cover) + "\n\nEcho链接：" + std::string(link) + "\n\n" + kSeparator + "\n";
}

// --- info: blocks and JSON, and the failures each address can have ---

struct InfoCase {
    // Used as the test's name and by PrintTo.
    const char* name;
    std::vector<std::string> arguments;  // "{site}" stands for the site's address, "{closed}" for a closed port's
    int exitCode;
    std::string out;  // "{site}" as above
    // The whole of standard error, after Expand.
    std::string err;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.name; }

class InfoCases : public CommandLine, public ::testing::WithParamInterface<InfoCase> {};

std::string Expand(std::string text, const std::string& site, const std::string& closed) {
    for (const auto& [key, value] :
         {std::pair{std::string("{site}"), site}, std::pair{std::string("{closed}"), closed}})
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

TEST_P(InfoCases, PrintsWhatEachAddressGave) {
    const InfoCase& c = GetParam();
    LoopbackSite site;
    // The name and link hold HTML entities, named and numeric; kBlock1 and kJson1 expect them
    // decoded.
    site.Serve("/sound/1", SoundPage("http://cdn.example/s/1.mp3?a=1&amp;b=2", "03:25", "http://cdn.example/c/1.jpg",
                                     "夏日的风 &amp; &#38632;&#x58F0; &lt;b&gt;"));
    // An empty cover still gives the cover line, with nothing after the label.
    site.Serve("/sound/2", SoundPage("http://cdn.example/s/2.mp3", "00:48", "", "雨"));
    // A name heading but no sound link, for the NoLinkMarker case.
    site.Serve("/nolink", "<html><h1 class=\"s_name\"  title=\"无\">无</h1></html>");
    // The site's own address; each placeholder's path is appended to it.
    const std::string origin = site.Address("");
    // For the Unreachable case, which expects no connection at this port.
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort());
    std::vector<std::string> arguments;
    // Placeholders are expanded in each argument on its own, after the site has a port.
    for (const std::string& argument : c.arguments) arguments.push_back(Expand(argument, origin, closed));

    // Run adds the executable and the data-home environment in front of these arguments.
    const ChildResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, Expand(c.out, origin, closed));
    EXPECT_EQ(result.err, Expand(c.err, origin, closed));
}

// What page 1 prints once its entities are decoded.
const std::string kBlock1 =
    Block("夏日的风 & 雨声 <b>", "03:25", "http://cdn.example/c/1.jpg", "http://cdn.example/s/1.mp3?a=1&b=2");
// One JSON object per line, keys in the order address, name, duration, cover, link; its {site} is
// expanded later, like the out field.
const std::string kJson1 = R"({"address":"{site}/sound/1","name":"夏日的风 & 雨声 <b>","duration":"03:25",)"
                           R"("cover":"http://cdn.example/c/1.jpg","link":"http://cdn.example/s/1.mp3?a=1&b=2"})"
                           "\n";

// The expectations rely on the site answering "/missing" with 404 and "/500" with 500.
// OneFailedAmongGood shows that one failure makes the exit code 1 but the other addresses still
// print, each repeat again. Its error still goes to standard error under -q and, with --json, also
// as an error object in its place on standard output.
INSTANTIATE_TEST_SUITE_P(
    Pages, InfoCases,
    ::testing::Values(
        InfoCase{"Block", {"info", "{site}/sound/1"}, 0, kBlock1, ""},
        InfoCase{"Blocks",
                 {"info", "{site}/sound/1", "{site}/sound/2"},
                 0,
                 kBlock1 + Block("雨", "00:48", "", "http://cdn.example/s/2.mp3"),
                 ""},
        InfoCase{"Json", {"info", "--json", "{site}/sound/1"}, 0, kJson1, ""},
        InfoCase{"NoLinkMarker", {"info", "{site}/nolink"}, 1, "", "{site}/nolink: no sound link on the page\n"},
        InfoCase{"NotFound",
                 {"info", "--json", "{site}/missing"},
                 1,
                 R"({"address":"{site}/missing","error":"HTTP status 404"})"
                 "\n",
                 "{site}/missing: HTTP status 404\n"},
        InfoCase{"ServerError", {"info", "{site}/500"}, 1, "", "{site}/500: HTTP status 500\n"},
        InfoCase{"Unreachable",
                 {"info", "--json", "{closed}/sound/1"},
                 1,
                 R"({"address":"{closed}/sound/1","error":"no connection, or no answer in time"})"
                 "\n",
                 "{closed}/sound/1: no connection, or no answer in time\n"},
        InfoCase{"OneFailedAmongGood",
                 {"info", "--json", "-q", "{site}/sound/1", "{site}/500", "{site}/sound/1"},
                 1,
                 kJson1 +
                     R"({"address":"{site}/500","error":"HTTP status 500"})"
                     "\n" +
                     kJson1,
                 "{site}/500: HTTP status 500\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// One page, one request, carrying the header lines the checks below look for; the Referer is the
// page's own address.
TEST_F(CommandLine, FetchesEachPageOnceWithTheWindowsRequest) {
    LoopbackSite site;
    site.Serve("/sound/1", SoundPage("http://cdn.example/s/1.mp3", "1", "", "x"));
    ASSERT_EQ(Run({"info", site.Address("/sound/1")}).exitCode, 0);
    const auto requests = site.RequestsFor("/sound/1");
    ASSERT_EQ(requests.size(), 1u);
    // Whole header lines, so the value must match exactly, spaces included.
    const std::vector<std::string> lines = requests[0].HeaderLines();
    for (const std::string& expected :
         std::vector<std::string>{"Accept: */*", "Referer: " + site.Address("/sound/1"), "Accept-Language: zh-cn",
                                  "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

// --- JSON that a JSON parser accepts, whatever the page holds ---

TEST_F(CommandLine, JsonStaysValidForAnyBytes) {
    LoopbackSite site;
    // Quote, backslash, control bytes, byte sequences that are not UTF-8 and numeric references,
    // all in one string.
    const std::string hostile = std::string("q\"b\\s\x01\x1f\t\x7f ") + "\xff\xc3(\xe4\xb8 \xed\xa0\x80 &#0; &#xD800;";
    // The same hostile text is put into all four fields, the link included.
    site.Serve("/sound/1", SoundPage("http://cdn.example/" + hostile, hostile, hostile, hostile));
    // The explicit length keeps the NUL byte and the tail after the page; constructing from the
    // literal alone would stop at the NUL.
    site.Serve("/sound/nul", SoundPage("http://cdn.example/1.mp3", "1", "", "a") + std::string("\0tail", 5));
    // The third address, with a control byte and a quote in its path, is not served, so it yields
    // an error object that must still be valid JSON.
    const ChildResult result =
        Run({"info", "--json", site.Address("/sound/1"), site.Address("/sound/nul"), site.Address("/sound/\x01\"")});
    EXPECT_EQ(result.exitCode, 1);  // the last page is not there
    // The parser reads the lines back, strictly, and writes them out in ASCII.
    const ChildResult parsed =
        RunChild({.arguments = {"/usr/bin/python3", "-c",
                                "import json, sys\n"
                                "for line in sys.stdin.buffer.read().decode('utf-8').splitlines():\n"
                                "    print(json.dumps(json.loads(line), ensure_ascii=True))\n"},
                  .input = result.out});
    // decode('utf-8') raises on bytes that are not UTF-8, and json.loads rejects raw control
    // characters inside strings, so exit code 0 means that every line parsed.
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err << result.out;
    const std::string value = R"(q\"b\\s\u0001\u001f\t\u007f \ufffd\ufffd(\ufffd \ufffd\ufffd\ufffd \ufffd \ufffd)";
    std::istringstream lines(parsed.out);
    std::string line;
    // Lines come in the order of the addresses.
    std::getline(lines, line);
    EXPECT_NE(line.find(R"("name": ")" + value + "\""), std::string::npos) << line;
    EXPECT_NE(line.find(R"("link": "http://cdn.example/)" + value + "\""), std::string::npos) << line;
    std::getline(lines, line);
    EXPECT_NE(line.find(R"("name": "a")"), std::string::npos) << line;
    // The address of the missing page is escaped in its error line just as the fields are.
    std::getline(lines, line);
    EXPECT_NE(line.find(R"(/sound/\u0001\"", "error": "HTTP status 404")"), std::string::npos) << line;
}

// --- get: file names, every file inside the directory ---

struct NameCase {
    // The case's name, as the test's name.
    const char* test;
    // The name the page gives its sound.
    std::string soundName;
    // The link's path, whose extension the file takes.
    std::string link;  // path on the site
    // The file name the sound must get; its cover is expected under the same base with ".jpg".
    std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.test; }

class FileNames : public CommandLine, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNames, LandInsideTheDirectory) {
    const NameCase& c = GetParam();
    LoopbackSite site;
    // The page's number, 3638, is the name that the Empty and Dot cases expect. The cover path
    // "/c/9" has no extension of its own.
    site.Serve("/sound/3638", SoundPage(site.Address(c.link), "1", site.Address("/c/9"), c.soundName));
    site.Serve(c.link, "sound");
    site.Serve("/c/9", "cover");
    // A directory that only this run can create, so the checks below show that get creates it.
    const fs::path directory = out_.Path() / "dir";
    const ChildResult result = Run({"get", "-o", directory.string(), site.Address("/sound/3638")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The expected name without its extension, for example "夏日" from "夏日.m4a".
    const std::string base = c.expected.substr(0, c.expected.rfind('.'));
    EXPECT_EQ(Names(directory), (std::set<std::string>{c.expected, base + ".jpg"}));
    // Nothing is written beside the directory, so names such as "../../x" stay inside it.
    EXPECT_EQ(Names(out_.Path()), std::set<std::string>{"dir"});
    // Only the sound's body is checked here; the cover is checked by its name alone.
    EXPECT_EQ(Read(directory / c.expected), "sound");
    // The name must leave room for ".part" within 255 bytes: 82 three-byte characters are 246
    // bytes, plus ".mp3" makes 250, plus 5 makes 255.
    EXPECT_LE(c.expected.size() + 5, 255u);
}

// Each "声" is three bytes in UTF-8, so a count of characters gives three times as many bytes.
std::string Chinese(size_t characters) {
    std::string text;
    for (size_t i = 0; i < characters; ++i) text += "声";
    return text;
}

// Slashes and control bytes become "_", a leading "-" goes, an empty or "." name falls back to the
// page number, and a link path whose end does not read as an extension gives ".mp3".
INSTANTIATE_TEST_SUITE_P(Names, FileNames,
                         ::testing::Values(NameCase{"Plain", "夏日", "/s/1.m4a", "夏日.m4a"},
                                           NameCase{"ParentSegments", "../../x", "/s/1.mp3", "_.._x.mp3"},
                                           NameCase{"Slash", "a/b", "/s/1.mp3", "a_b.mp3"},
                                           NameCase{"ControlBytes", "a\x01\x1b[2Jb", "/s/1.mp3", "a__[2Jb.mp3"},
                                           NameCase{"LongChinese", Chinese(100), "/s/1.mp3", Chinese(82) + ".mp3"},
                                           NameCase{"Empty", "", "/s/1.mp3", "3638.mp3"},
                                           NameCase{"Dot", ".", "/s/1.mp3", "3638.mp3"},
                                           NameCase{"DashRf", "-rf", "/s/1.mp3", "rf.mp3"},
                                           NameCase{"NoExtension", "风", "/s/sound?id=1.x", "风.mp3"}),
                         [](const auto& info) { return std::string(info.param.test); });

// --- get: resume, restart, skip ---

TEST_F(CommandLine, ResumesAPartialFileWithARangeForTheRest) {
    const std::string body = Body(300000);
    // Part of the sound, and a part that already holds all of it.
    for (const size_t held : {size_t(100000), body.size()}) {
        SCOPED_TRACE(held);
        LoopbackSite site;
        site.Serve("/sound/1", SoundPage(site.Address("/s/1.mp3"), "1", "", "雨"));
        site.Serve("/s/1.mp3", body);
        // Recorded as a download of this very link, as an earlier run of get would leave it.
        WriteFrom(out_.Path() / "雨.mp3.part", body.substr(0, held), site.Address("/s/1.mp3"));
        const ChildResult result = Run({"get", "-o", out_.Path().string(), site.Address("/sound/1")});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const auto requests = site.RequestsFor("/s/1.mp3");
        ASSERT_EQ(requests.size(), 1u);
        // The range starts where the held bytes end: 100000 gives "bytes=100000-", and a full part
        // gives "bytes=300000-".
        EXPECT_EQ(requests[0].HeaderValue("Range"), "bytes=" + std::to_string(held) + "-");
        // EXPECT_TRUE over == keeps a failure from printing both 300000-byte strings.
        EXPECT_TRUE(Read(out_.Path() / "雨.mp3") == body);
        // The .part is gone once the file has its final name.
        EXPECT_EQ(Names(out_.Path()), std::set<std::string>{"雨.mp3"});
        // So that the next round starts again from only its .part.
        std::filesystem::remove(out_.Path() / "雨.mp3");
    }
}

TEST_F(CommandLine, StartsAgainWhenTheServerIgnoresTheRange) {
    // The site sends the whole body with 200 whatever Range asks.
    LoopbackSite site(/*honourRange=*/false);
    const std::string body = Body(300000);
    site.Serve("/sound/1", SoundPage(site.Address("/s/1.mp3"), "1", "", "雨"));
    site.Serve("/s/1.mp3", body);
    // The stale text is 34 bytes, hence the "bytes=34-" asked for below.
    WriteFrom(out_.Path() / "雨.mp3.part", "stale bytes that are not the start", site.Address("/s/1.mp3"));
    const ChildResult result = Run({"get", "-o", out_.Path().string(), site.Address("/sound/1")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(site.RequestsFor("/s/1.mp3").at(0).HeaderValue("Range"), "bytes=34-");
    // Served whole after a Range request, the body replaces the stale bytes instead of being
    // appended to them.
    EXPECT_TRUE(Read(out_.Path() / "雨.mp3") == body);
}

TEST_F(CommandLine, SkipsAFileThatIsAlreadyComplete) {
    LoopbackSite site;
    site.Serve("/sound/1", SoundPage(site.Address("/s/1.mp3"), "1", site.Address("/c/1.png"), "雨"));
    site.Serve("/s/1.mp3", "new sound");
    site.Serve("/c/1.png", "cover");
    // A file under the final name, recorded as coming from this link, counts as complete.
    WriteFrom(out_.Path() / "雨.mp3", "kept", site.Address("/s/1.mp3"));
    const ChildResult result = Run({"get", "--json", "-o", out_.Path().string(), site.Address("/sound/1")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The sound is not asked for at all, while the cover still is.
    EXPECT_TRUE(site.RequestsFor("/s/1.mp3").empty());
    EXPECT_EQ(Read(out_.Path() / "雨.mp3"), "kept");
    EXPECT_EQ(Read(out_.Path() / "雨.png"), "cover");
    // The JSON still names both files, the kept sound's included.
    EXPECT_NE(result.out.find(R"("file":"雨.mp3","cover_file":"雨.png")"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "雨.mp3 is already there; skipped\n");
}

// Three cases: a terminal without options draws, -q on a terminal draws nothing, and a pipe never
// draws.
TEST_F(CommandLine, DrawsProgressOnlyOnATerminal) {
    LoopbackSite site;
    site.Serve("/sound/1", SoundPage(site.Address("/s/1.mp3"), "1", "", "雨"));
    site.Serve("/s/1.mp3", Body(300000));
    struct ProgressCase {
        bool terminal;
        std::vector<std::string> options;
        bool drawn;
    };
    for (const ProgressCase& c :
         {ProgressCase{true, {}, true}, ProgressCase{true, {"-q"}, false}, ProgressCase{false, {}, false}}) {
        // Each round needs an empty directory, or the file would be skipped as already there.
        fs::remove_all(out_.Path() / "d");
        // Saved as served: a body that is no sound would add a warning.
        std::vector<std::string> arguments{"get", "--no-tags", "-o", (out_.Path() / "d").string(),
                                           site.Address("/sound/1")};
        // Options come after the address, which the parser accepts.
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ChildOptions options = Options(arguments);
        options.stderrTerminal = c.terminal;
        const ChildResult result = Child(options).Wait();
        EXPECT_EQ(result.exitCode, 0);
        // The last drawing of the line: the whole file, then the line ends.
        const std::string finalLine = "\r雨.mp3  293 KiB / 293 KiB  100%  ";
        const size_t drawn = result.err.find(finalLine);
        EXPECT_EQ(drawn != std::string::npos, c.drawn) << result.err;
        if (c.drawn) {
            EXPECT_TRUE(result.err.ends_with("\x1b[K\r\n")) << result.err;  // the terminal's line end
        } else {
            // Without the line and with --no-tags, nothing at all is written to standard error.
            EXPECT_EQ(result.err, "");
        }
    }
}

// What in the text a terminal would act on, or would show reordered: ESC
// and the other C0 controls, the C1 controls, the bidirectional formatting
// characters. The progress line's own "erase to the end" is not counted.
std::string TerminalControlsIn(std::string text) {
    // Removes the progress line's own erase sequence, three bytes, before the bytes are scanned.
    for (size_t at; (at = text.find("\x1b[K")) != std::string::npos;) text.erase(at, 3);
    std::string found;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::string_view rest(text.data() + i, text.size() - i);
        // C0 controls other than newline and carriage return; the C1 controls U+0080 to U+009F are
        // 0xC2 followed by 0x80 to 0x9F in UTF-8, and the mask selects that second byte.
        if ((byte < 0x20 && byte != '\n' && byte != '\r') ||
            (byte == 0xC2 && rest.size() > 1 && (rest[1] & 0xE0) == 0x80))
            found += " C0/C1@" + std::to_string(i);
        // The embeddings and overrides U+202A to U+202E and the isolates U+2066 to U+2069, matched
        // as their UTF-8 bytes.
        for (const char* bidi :
             {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"})
            if (rest.starts_with(bidi)) found += " bidi@" + std::to_string(i);
    }
    // Each find with its position, so a failure shows where; empty when the text holds none.
    return found;
}

// The message follows LANG, and the exit code is 255 under both languages.
TEST_F(CommandLine, AFatalErrorIsSaidInTheUsersLanguageWithItsDocumentedCode) {
    // The program alone, without its HTTP module: the first fetch cannot bind it.
    const fs::path alone = home_.Path() / "varnoke";
    // The copy lies in the test's home with nothing beside it.
    fs::copy_file(VARNOKE_EXECUTABLE, alone);
    const std::string address = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/sound/1";
    // Each language with the whole of standard error that it expects.
    for (const auto& [language, said] : std::vector<std::pair<std::string, std::string>>{
             {"C.UTF-8", "varnoke: fatal error: cannot find the export InternetOpenA in the library wininet.dll\n"},
             {"zh_CN.UTF-8", "varnoke: 致命错误：无法找到指定DLL库文件“wininet.dll”中的输出命令“InternetOpenA”\n"}}) {
        ChildOptions options = Options({"info", address}, {}, {{"LANG", language}});
        // Swaps the executable for the lone copy but keeps the data-home environment that Options
        // set.
        options.arguments[0] = alone.string();
        const ChildResult result = Child(options).Wait();
        EXPECT_EQ(result.exitCode, 255);
        EXPECT_EQ(result.err, said);
    }
}

TEST_F(CommandLine, AStalledDownloadShowsAsStalled) {
    const std::string body = Body(300000);
    // The handler reads the server's port only when a request arrives, after the constructor has
    // returned.
    LoopbackServer server([&](LoopbackConnection& connection) {
        const std::optional<ReceivedRequest> request = connection.ReadRequest();
        if (!request) return;
        if (request->Target() == "/sound/1") {
            connection.Send(HttpResponse(
                "200 OK", "",
                SoundPage("http://127.0.0.1:" + std::to_string(server.Port()) + "/s/1.mp3", "1", "", "雨")));
            return;
        }
        // Half the sound, nothing for longer than the line waits, the rest.
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n" + body.substr(0, 150000));
        // Silence 1.2 s longer than kStallShown, so the line has time to show the stall before the
        // rest comes.
        std::this_thread::sleep_for(kStallShown + std::chrono::milliseconds(1200));
        connection.Send(body.substr(150000));
    });
    ChildOptions options = Options({"get", "-o", out_.Path().string(), server.Address("/sound/1")});
    options.stderrTerminal = true;
    const ChildResult result = Child(options).Wait();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // 150000 bytes are 146.48 KiB, shown as 146 of 293, 50%, with a rate of 0 while nothing
    // arrives.
    EXPECT_NE(result.err.find("146 KiB / 293 KiB  50%  0 B/s  stalled\x1b[K"), std::string::npos) << result.err;
    EXPECT_TRUE(Read(out_.Path() / "雨.mp3") == body);
}

TEST_F(CommandLine, NothingPrintedCanDriveTheTerminalOrReadAsAnotherText) {
    // A title and a screen clear, a C1 control sequence introducer, and a
    // right-to-left override that makes "evil...gpj.exe" read otherwise.
    const std::string controls = "\x1b]0;pwned\x07\x1b[2J\u009b31m\u202Egpj.exe\u2066";
    LoopbackSite site;
    // Controls in the duration and in the name.
    site.Serve("/sound/1", SoundPage(site.Address("/s/1.mp3"), controls, "", "evil" + controls));
    site.Serve("/s/1.mp3", "sound");
    // A link that get refuses, with the controls in it.
    site.Serve("/sound/2", SoundPage("file:///" + controls, "1", "", "x"));
    // The third address is not served, and the controls follow its path.
    const std::vector<std::string> addresses{site.Address("/sound/1"), site.Address("/sound/2"),
                                             site.Address("/sound/3") + controls};
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"info"}, {"info", "--json"}, {"get", "-o", out_.Path().string()}}) {
        // Names the round in failure output, for example "info --json".
        SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : ""));
        std::vector<std::string> arguments = command;
        arguments.insert(arguments.end(), addresses.begin(), addresses.end());
        ChildOptions options = Options(arguments);
        options.stderrTerminal = true;
        const ChildResult result = Child(options).Wait();
        // Each round has at least one failing address, so every command ends with 1.
        EXPECT_EQ(result.exitCode, 1);
        // Standard output and standard error are both checked, with standard error drawn as a
        // terminal.
        EXPECT_EQ(TerminalControlsIn(result.out), "") << result.out;
        EXPECT_EQ(TerminalControlsIn(result.err), "") << result.err;
        // The page address that failed, and the link get refused, are echoed.
        EXPECT_NE(result.err.find("/sound/3\uFFFD]0;pwned"), std::string::npos) << result.err;
        // The expected text shows ESC echoed as U+FFFD, and the text around it kept.
        if (command[0] == "get") {
            EXPECT_NE(result.err.find(": not an http or https link: file:///\uFFFD]0;pwned"), std::string::npos)
                << result.err;
        }
    }
    // Controls become "_" in the file's name; the bidirectional formatting is left out.
    EXPECT_EQ(Names(out_.Path()), std::set<std::string>{"evil_]0;pwned__[2J_31mgpj.exe.mp3"});
}

TEST_F(CommandLine, RefusesALinkThatIsNotHttp) {
    LoopbackSite site;
    // A page whose link is a local file path.
    site.Serve("/sound/1", SoundPage("file:///etc/passwd", "1", "", "x"));
    const ChildResult result = Run({"get", "-o", out_.Path().string(), site.Address("/sound/1")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, site.Address("/sound/1") + ": not an http or https link: file:///etc/passwd\n");
    // Nothing is created, not even a .part.
    EXPECT_TRUE(Names(out_.Path()).empty());
}

// --- get: failures part way keep the .part and never leave a complete-looking file ---

TEST_F(CommandLine, AWriteThatFailsIsReported) {
    LoopbackSite site;
    site.Serve("/sound/1", SoundPage(site.Address("/s/1.mp3"), "1", "", "雨"));
    // 1 MiB, well beyond the limit set below.
    site.Serve("/s/1.mp3", Body(1 << 20));
    ChildOptions options = Options({"get", "-o", out_.Path().string(), site.Address("/sound/1")});
    // The child may write files of at most 64 KiB, so writing the .part fails part way.
    options.fileSizeLimit = 64 * 1024;
    const ChildResult result = Child(options).Wait();
    EXPECT_EQ(result.exitCode, 1);
    // The message names the .part and ends with the system's text for the failed write.
    EXPECT_EQ(result.err, site.Address("/sound/1") + ": cannot write " + (out_.Path() / "雨.mp3.part").string() +
                              ": File too large\n");
    // The .part stays, and there is no file under the final name.
    EXPECT_EQ(Names(out_.Path()), std::set<std::string>{"雨.mp3.part"});
}

// A site whose sound stops after half its body and then sends nothing more.
struct StallingSite {
    // 400000 bytes, so the half sent is 200000.
    std::string body = Body(400000);
    // Set by the server's thread and polled by the test's thread.
    std::atomic<bool> halfSent = false;
    // Every other target gets the page that links "/s/1.mp3".
    LoopbackServer server{[this](LoopbackConnection& connection) {
        const std::optional<ReceivedRequest> request = connection.ReadRequest();
        if (!request) return;
        if (request->Target() != "/s/1.mp3") {
            connection.Send(HttpResponse("200 OK", "", SoundPage(server.Address("/s/1.mp3"), "1", "", "雨")));
            return;
        }
        const std::string full = HttpResponse("200 OK", "", body);
        // The head and the first half of the body: full.size() - 200000 leaves the 200000 bytes of
        // the second half unsent.
        connection.Send(full.substr(0, full.size() - body.size() / 2));
        halfSent = true;
        // Keeps the connection open and silent, so the client sees a stall and not a close.
        connection.WaitForHangUp();
    }};
};

TEST_F(CommandLine, AStalledDownloadEndsWithAnErrorAndKeepsThePart) {
    StallingSite site;
    // The environment variable cuts the stall limit to 1 s.
    const ChildResult result = Run({"get", "-o", out_.Path().string(), site.server.Address("/sound/1")}, {},
                                   {{"VARNOKE_HTTP_STALL_SECONDS", "1"}});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, site.server.Address("/sound/1") + ": the transfer broke off (connection lost or time-out)\n");
    EXPECT_EQ(Names(out_.Path()), std::set<std::string>{"雨.mp3.part"});
    // Exactly the half that arrived, ready to resume from.
    EXPECT_TRUE(Read(out_.Path() / "雨.mp3.part") == site.body.substr(0, site.body.size() / 2));
}

// The parameter is the signal sent.
class StopSignals : public CommandLine, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignals, StopAtOnceAndKeepThePart) {
    StallingSite site;
    Child child(Options({"get", "-o", out_.Path().string(), site.server.Address("/sound/1")}));
    // Waits for the half to be sent, for at most 20 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!site.halfSent && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Gives the child time to receive and write part of the half before the signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto started = std::chrono::steady_clock::now();
    kill(child.Pid(), GetParam());
    const ChildResult result = child.Wait();
    // At once, not after the stall limit of 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // 128 plus the signal's number, as a shell reports it: 130 for SIGINT, 143 for SIGTERM.
    EXPECT_EQ(result.exitCode, 128 + GetParam());
    EXPECT_EQ(Names(out_.Path()), std::set<std::string>{"雨.mp3.part"});
    // Whatever it holds is the start of the sound, ready to resume from.
    const std::string part = Read(out_.Path() / "雨.mp3.part");
    // Any start of the sound passes, however short.
    EXPECT_TRUE(site.body.starts_with(part));
}

// Names the cases after the signals.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignals, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "Interrupt" : "Terminate"; });

// --- many addresses ---

TEST_F(CommandLine, ReadsAddressesFromStandardInput) {
    LoopbackSite site;
    site.Serve("/sound/1", SoundPage("http://cdn.example/1.mp3", "1", "", "一"));
    site.Serve("/sound/2", SoundPage("http://cdn.example/2.mp3", "2", "", "二"));
    // A blank line, a comment line, surrounding blanks and a CRLF ending, none of which may count
    // as an address.
    const std::string input = site.Address("/sound/1") + "\n\n# a comment\n  " + site.Address("/sound/2") + "  \r\n";
    // No address arguments, and "-", both read the addresses from standard input.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"info", "--json"}, std::vector<std::string>{"info", "--json", "-"}}) {
        const ChildResult result = Run(arguments, input);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, R"({"address":")" + site.Address("/sound/1") +
                                  R"(","name":"一","duration":"1","cover":"","link":"http://cdn.example/1.mp3"})"
                                  "\n" +
                                  R"({"address":")" + site.Address("/sound/2") +
                                  R"(","name":"二","duration":"2","cover":"","link":"http://cdn.example/2.mp3"})"
                                  "\n");
    }
}

// Sound pages "/sound/N" on 127.0.0.1, answered on `connections` connections
// at once; page N links "http://cdn.example/N.mp3". `before` runs first on
// each request and gives header lines to add to the response.
class PagesAtOnce {
   public:
    using Before = std::function<std::string(int number, const ReceivedRequest&)>;

    // The server answers `connections` connections at once. The number after "/sound/" picks the
    // page, and `before` may delay the answer or add header lines to it.
    PagesAtOnce(int connections, Before before)
        : server_(LoopbackServer::Replying([before](const ReceivedRequest& request) {
                      const int number = std::stoi(request.Target().substr(std::string_view("/sound/").size()));
                      return HttpResponse("200 OK", before(number, request), SoundPage(Link(number), "1", "", "n"));
                  }),
                  connections),
          port_(server_.Port()) {}

    // The arguments of "info --json -j JOBS" over pages 0 to count - 1, and
    // what it prints.
    std::pair<std::vector<std::string>, std::string> InfoJson(int jobs, int count) const {
        // Every address is an argument; expected collects their lines in the same order.
        std::vector<std::string> arguments{"info", "--json", "-j", std::to_string(jobs)};
        std::string expected;
        for (int i = 0; i < count; ++i) {
            const std::string address = "http://127.0.0.1:" + std::to_string(port_) + "/sound/" + std::to_string(i);
            arguments.push_back(address);
            expected +=
                R"({"address":")" + address + R"(","name":"n","duration":"1","cover":"","link":")" + Link(i) + "\"}\n";
        }
        return {arguments, expected};
    }

   private:
    // The page's link, which its expected line repeats.
    static std::string Link(int number) { return "http://cdn.example/" + std::to_string(number) + ".mp3"; }

    LoopbackServer server_;
    // The port is kept for building the addresses in InfoJson.
    int port_;
};

TEST_F(CommandLine, ManyAtOnceKeepTheOrderOfTheAddresses) {
    // Later pages answer sooner, so they finish first.
    constexpr int kPages = 8;
    PagesAtOnce site(kPages, [](int number, const ReceivedRequest&) {
        // Page 0 waits 320 ms and page 7 only 40 ms, so with four jobs the later pages are
        // answered first.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 * (kPages - number)));
        return std::string();
    });
    const auto [arguments, expected] = site.InfoJson(4, kPages);
    const ChildResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Output in the order of the arguments, whatever order the answers came in.
    EXPECT_EQ(result.out, expected);
}

TEST_F(CommandLine, ManyAtOnceOnACookieSettingSiteKeepAndSendTheCookies) {
    // Every page sets, replaces and deletes cookies, so eight workers read
    // and write the program's one cookie store at once, run after run.
    constexpr int kPages = 60, kJobs = 8;
    // Incremented by the server's threads.
    std::atomic<int> sentCookies = 0;
    PagesAtOnce site(kJobs, [&](int number, const ReceivedRequest& request) {
        // Counts the requests that carried any Cookie header.
        if (!request.HeaderValue("Cookie").empty()) ++sentCookies;
        // Sets a cookie of the page's own, replaces "last", and deletes "visits" with Max-Age=0.
        return "Set-Cookie: page" + std::to_string(number) + "=1\r\nSet-Cookie: last=" + std::to_string(number) +
               "\r\nSet-Cookie: visits=; Max-Age=0\r\n";
    });
    const auto [arguments, expected] = site.InfoJson(kJobs, kPages);
    // Four runs, each a process of its own.
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        sentCookies = 0;
        const ChildResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, expected);
        // A worker's later pages are fetched with what its earlier ones set:
        // only each worker's first page goes without.
        EXPECT_GE(sentCookies, kPages - kJobs);
    }
}

// --- get: servers that misbehave, files that must stay right ---

// A response head and body exactly as given, whatever they claim.
std::string RawResponse(std::string_view head, std::string_view body) {
    // Only "Connection: close" is added, so the client cannot wait for more on the connection; the
    // head may claim anything.
    return "HTTP/1.1 " + std::string(head) + "\r\nConnection: close\r\n\r\n" + std::string(body);
}

// A 206 answer with bytes first to last inclusive: 500 and 999 send 500 bytes with "bytes
// 500-999/TOTAL".
std::string PartResponse(const std::string& body, size_t first, size_t last, std::string_view total) {
    return HttpResponse("206 Partial Content",
                        "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                            std::string(total) + "\r\n",
                        body.substr(first, last - first + 1));
}

// A sound server's misbehaviour and what the run must leave behind after it.
struct ServerCase {
    const char* test;
    // What the .part holds before the run, recorded as this sound's; none when empty.
    std::string part;
    // Stored beside the .part as its validator; the AnotherVersionSinceThePart case expects it
    // back as If-Range.
    std::string partValidator;
    // The sound's answer to its n-th request (from 0).
    std::function<std::string(const ReceivedRequest&, int n)> answer;
    // The expected exit code.
    int exitCode;
    std::string final;      // the file under the final name; none when empty
    std::string partAfter;  // the .part left when the run failed
    // Text that standard error must contain; empty matches any.
    std::string errorHas;
};

void PrintTo(const ServerCase& c, std::ostream* out) { *out << c.test; }

// The sound's 1000 bytes.
const std::string kSound = Body(1000);
// A changed sound, different bytes of the same 1000-byte length.
const std::string kOtherVersion = Body(1200).substr(200);

class MisbehavingServers : public CommandLine, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(MisbehavingServers, NeverLeaveAWrongFileUnderTheFinalName) {
    const ServerCase& c = GetParam();
    // Counts only the sound's requests, so its first one gets n = 0.
    std::atomic<int> asked = 0;
    LoopbackServer server(LoopbackServer::Replying([&](const ReceivedRequest& request) {
        // The page; every other target is the sound.
        if (request.Target() == "/sound/1")
            return HttpResponse(
                "200 OK", "",
                SoundPage("http://127.0.0.1:" + std::to_string(server.Port()) + "/s/1.mp3", "1", "", "雨"));
        return c.answer(request, asked++);
    }));
    const fs::path part = out_.Path() / "雨.mp3.part";
    // Without a part, the run starts with an empty directory.
    if (!c.part.empty()) {
        WriteFrom(part, c.part, server.Address("/s/1.mp3"));
        if (!c.partValidator.empty())
            setxattr(part.c_str(), "user.varnoke.validator", c.partValidator.data(), c.partValidator.size(), 0);
    }
    const ChildResult result = Run({"get", "-o", out_.Path().string(), server.Address("/sound/1")});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // find("") is 0, so an empty errorHas always passes.
    EXPECT_NE(result.err.find(c.errorHas), std::string::npos) << result.err;
    if (c.final.empty()) {
        EXPECT_FALSE(fs::exists(out_.Path() / "雨.mp3"));
        // Read gives "" for a missing file, so an empty partAfter passes whether the .part is
        // empty or absent.
        EXPECT_TRUE(Read(part) == c.partAfter) << Read(part).size() << " bytes";
    } else {
        EXPECT_TRUE(Read(out_.Path() / "雨.mp3") == c.final) << Read(out_.Path() / "雨.mp3").size() << " bytes";
        // Success leaves the final file alone, the .part gone.
        EXPECT_EQ(Names(out_.Path()), std::set<std::string>{"雨.mp3"});
    }
}

// PartFromTheWrongOffset answers a resume from 400 with bytes 500 to 999, and PartNotAskedFor
// answers a request without Range with a 206; both must fail as malformed, keeping the part as it
// was. UnreadableLength and NoContent leave nothing to keep.
INSTANTIATE_TEST_SUITE_P(
    Get, MisbehavingServers,
    ::testing::Values(
        ServerCase{"LengthLongerThanTheBody", "", "",
                   [](const ReceivedRequest&, int) {
                       // Claims 1000 bytes, sends 600 and closes: the 600 stay in the .part and
                       // nothing gets the final name.
                       return RawResponse("200 OK\r\nContent-Length: 1000", kSound.substr(0, 600));
                   },
                   1, "", kSound.substr(0, 600), ""},
        ServerCase{"UnreadableLength", "", "",
                   [](const ReceivedRequest&, int) { return RawResponse("200 OK\r\nContent-Length: 10x", kSound); }, 1,
                   "", "", ""},
        ServerCase{"ChunkOfAnUnreadableSize", "", "",
                   [](const ReceivedRequest&, int) {
                       // A first chunk of size hex 64, that is 100 bytes, then a size "zz" that is
                       // no number: the 100 bytes are kept.
                       return RawResponse("200 OK\r\nTransfer-Encoding: chunked",
                                          "64\r\n" + kSound.substr(0, 100) + "\r\nzz\r\n" + kSound.substr(100));
                   },
                   1, "", kSound.substr(0, 100), ""},
        ServerCase{"NoContent", "", "", [](const ReceivedRequest&, int) { return RawResponse("204 No Content", ""); },
                   1, "", "", "204"},
        ServerCase{"EmptyBody", "", "", [](const ReceivedRequest&, int) { return HttpResponse("200 OK", "", ""); }, 1,
                   "", "", "empty file"},
        ServerCase{"PartFromTheWrongOffset", kSound.substr(0, 400), "",
                   [](const ReceivedRequest&, int) { return PartResponse(kSound, 500, 999, "1000"); }, 1, "",
                   kSound.substr(0, 400), "malformed"},
        ServerCase{"PartsShortOfTheTotal", kSound.substr(0, 400), "",
                   [](const ReceivedRequest& request, int) {
                       // Range reads "bytes=N-"; substr(6) skips "bytes=" and stoul stops at the
                       // dash.
                       const size_t from = std::stoul(request.HeaderValue("Range").substr(6));
                       // At most 300 bytes an answer: from 400 the answers run 400 to 699, then
                       // 700 to 999, so the run must ask again until the total of 1000 is reached.
                       return PartResponse(kSound, from, std::min<size_t>(from + 299, 999), "1000");
                   },
                   0, kSound, "", ""},
        ServerCase{"PartNotAskedFor", "", "",
                   [](const ReceivedRequest&, int) { return PartResponse(kSound, 0, 499, "1000"); }, 1, "", "",
                   "malformed"},
        ServerCase{"WholeAnswerToAResumeBreaksOff", kSound.substr(0, 700), "",
                   [](const ReceivedRequest&, int) {
                       // A resume from 700 answered whole with 200, breaking off after 300 bytes:
                       // the 700 held bytes must stay, not give way to the shorter 300.
                       return RawResponse("200 OK\r\nContent-Length: 1000", kSound.substr(0, 300));
                   },
                   1, "", kSound.substr(0, 700), ""},
        ServerCase{"NothingLeftWithTheTotal", kSound, "",
                   [](const ReceivedRequest&, int) {
                       // The part already holds all 1000 bytes, and the total of 1000 confirms it:
                       // the part becomes the final file.
                       return HttpResponse("416 Range Not Satisfiable", "Content-Range: bytes */1000\r\n", "");
                   },
                   0, kSound, "", ""},
        ServerCase{"NothingLeftWithoutTheTotal", kSound.substr(0, 400), "",
                   [](const ReceivedRequest& request, int) {
                       // A 416 without a total says nothing of the size; the plain request without
                       // Range, answered whole, is what completes the run.
                       if (!request.HeaderValue("Range").empty())
                           return HttpResponse("416 Range Not Satisfiable", "", "");
                       return HttpResponse("200 OK", "", kSound);
                   },
                   0, kSound, "", ""},
        ServerCase{"AnotherVersionSinceThePart", kSound.substr(0, 400), "\"v1\"",
                   [](const ReceivedRequest& request, int) {
                       // The version the .part came from is gone: If-Range gets it whole.
                       if (request.HeaderValue("If-Range") != "\"v1\"") return HttpResponse("400 Bad Request", "", "");
                       // Only a request that sends the stored validator back gets the sound, whole
                       // with a new ETag; the final file must be this version alone, without the
                       // 400 old bytes in front.
                       return HttpResponse("200 OK", "ETag: \"v2\"\r\n", kOtherVersion);
                   },
                   0, kOtherVersion, "", ""}),
    [](const auto& info) { return std::string(info.param.test); });

TEST_F(CommandLine, WithoutExtendedAttributesTheOriginGoesBesideTheFile) {
    // A file system without extended attributes (ramfs), mounted in a user
    // and mount namespace of the test's own: two runs, the second finding
    // the first's file as its own.
    if (RunChild({.arguments = {"/usr/bin/unshare", "-Urm", "/bin/true"}}).exitCode != 0)
        GTEST_SKIP() << "no user namespaces here";
    LoopbackSite site;
    site.Serve("/sound/1", SoundPage(site.Address("/s/1.mp3"), "1", "", "雨"));
    site.Serve("/s/1.mp3", "sound");
    // $0 is the mount point, $1 the program and $2 the page: two gets in the mounted directory,
    // then the listing and the two files' contents.
    const std::string script =
        "mount -t ramfs none \"$0\" && cd \"$0\" && \"$1\" get \"$2\" >/dev/null && \"$1\" get \"$2\" >/dev/null && ls "
        "-A && cat 雨.mp3 "
        "\".雨.mp3.origin\"";
    const ChildResult result =
        RunChild({.arguments = {"/usr/bin/unshare", "-Urm", "/bin/sh", "-c", script, out_.Path().string(),
                                VARNOKE_EXECUTABLE, site.Address("/sound/1")},
                  .environment = {{"XDG_DATA_HOME", (home_.Path() / "data").string()}}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The first run saves "sound" untagged, and the second finds it complete.
    EXPECT_EQ(result.err,
              "雨.mp3 is saved untagged: not a sound file that tags can be written into (MP3, M4A, FLAC, Ogg)\n"
              "雨.mp3 is already there; skipped\n");
    // ls -A lists the origin file first; after "sound" comes the origin file's content, the link
    // followed by two newlines.
    EXPECT_EQ(result.out, ".雨.mp3.origin\n雨.mp3\nsound" + site.Address("/s/1.mp3") + "\n\n");
    // The second run fetched nothing.
    EXPECT_EQ(site.RequestsFor("/s/1.mp3").size(), 1u);
}

TEST_F(CommandLine, SoundsOfOneNameNeverShareAFile) {
    // Two pages name their different sounds alike, in one run, in two runs
    // and two at once with slow bodies; the cover takes the sound's extension.
    const std::string first = Body(200000), second = Body(300000).substr(100000);
    LoopbackServer server(LoopbackServer::Replying([&](const ReceivedRequest& request) {
                              const std::string site = "http://127.0.0.1:" + std::to_string(server.Port());
                              const std::string target = request.Target();
                              if (target == "/sound/1")
                                  return HttpResponse("200 OK", "", SoundPage(site + "/s/1.mp3", "1", "", "雨"));
                              if (target == "/sound/2")
                                  return HttpResponse("200 OK", "",
                                                      SoundPage(site + "/s/2.mp3", "2", site + "/c/2.mp3", "雨"));
                              // Every target but a page waits 200 ms, so that two runs at once
                              // overlap.
                              std::this_thread::sleep_for(std::chrono::milliseconds(200));
                              if (target == "/s/1.mp3") return HttpResponse("200 OK", "", first);
                              if (target == "/s/2.mp3") return HttpResponse("200 OK", "", second);
                              // The cover of page 2, whose link ends in ".mp3".
                              return HttpResponse("200 OK", "", "cover");
                          }),
                          4);
    const std::string one = server.Address("/sound/1"), two = server.Address("/sound/2");
    // The second sound gets " [2]"; its cover, taking ".mp3", would then share the sound's name
    // and so gets " (2)".
    const std::set<std::string> all{"雨.mp3", "雨 [2].mp3", "雨 [2] (2).mp3"};
    // Checks the names and which body lies under each.
    const auto expect = [&](const std::set<std::string>& names) {
        EXPECT_EQ(Names(out_.Path()), names);
        EXPECT_TRUE(Read(out_.Path() / "雨.mp3") == first);
        EXPECT_TRUE(Read(out_.Path() / "雨 [2].mp3") == second);
        EXPECT_EQ(Read(out_.Path() / "雨 [2] (2).mp3"), "cover");
    };

    ChildResult result = Run({"get", "--json", "-o", out_.Path().string(), one, two});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    expect(all);
    // The JSON of page 2 names its sound and cover files as saved.
    EXPECT_NE(result.out.find(R"("file":"雨 [2].mp3","cover_file":"雨 [2] (2).mp3")"), std::string::npos) << result.out;

    // Again: both are this run's own files, skipped as they are.
    result = Run({"get", "-o", out_.Path().string(), two, one});
    // Order reversed, yet each sound is recognised under its own name and skipped.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The notes follow the addresses: page 2's sound and cover, then page 1's sound.
    EXPECT_EQ(result.err,
              "雨 [2].mp3 is already there; skipped\n雨 [2] (2).mp3 is already there; skipped\n"
              "雨.mp3 is already there; skipped\n");
    expect(all);

    // In two runs, and two at once, the second sound still gets a name of its own.
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce);
        // A fresh, empty directory for each round.
        fs::remove_all(out_.Path());
        fs::create_directories(out_.Path());
        if (atOnce) {
            result = Run({"get", "-j", "2", "-o", out_.Path().string(), one, two});
        } else {
            ASSERT_EQ(Run({"get", "-o", out_.Path().string(), one}).exitCode, 0);
            result = Run({"get", "-o", out_.Path().string(), two});
        }
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // At once, either sound may take the plain name first.
        std::multiset<std::string> contents;
        // At once, the names are not fixed, but the contents must be the two sounds and the cover,
        // each exactly once.
        for (const std::string& name : Names(out_.Path())) contents.insert(Read(out_.Path() / name));
        EXPECT_TRUE(contents == (std::multiset<std::string>{first, second, "cover"}));
        // Run one after the other, the names are those of the first run.
        if (!atOnce) expect(all);
    }
}

// --- pages that misbehave: honest errors, the other addresses go on ---

struct PageCase {
    // The case's name.
    const char* test;
    // Sends the page for the request on the connection, as a server would.
    std::function<void(LoopbackConnection&, const std::string& page)> serve;
    // Options added before the two addresses.
    std::vector<std::string> options;
    std::string errorHas;  // empty: the page reads well
};

void PrintTo(const PageCase& c, std::ostream* out) { *out << c.test; }

class MisbehavingPages : public CommandLine, public ::testing::WithParamInterface<PageCase> {};

TEST_P(MisbehavingPages, FailOnlyTheirOwnAddress) {
    const PageCase& c = GetParam();
    const std::string page = SoundPage("http://cdn.example/s/1.mp3", "03:25", "http://cdn.example/c/1.jpg", "雨");
    // Two connections at once, so "/good" is answered while "/page" hangs.
    LoopbackServer server(
        [&](LoopbackConnection& connection) {
            const std::optional<ReceivedRequest> request = connection.ReadRequest();
            if (!request) return;
            if (request->Target() == "/good") {
                connection.Send(HttpResponse("200 OK", "", SoundPage("http://cdn.example/2.mp3", "1", "", "好")));
                return;
            }
            c.serve(connection, page);
        },
        2);
    std::vector<std::string> arguments{"info", "--json"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // The misbehaving page comes first, so the good one has to be fetched after or beside it.
    arguments.push_back(server.Address("/page"));
    arguments.push_back(server.Address("/good"));
    const ChildResult result = Run(arguments);
    // The good page always prints, whatever "/page" does.
    EXPECT_NE(result.out.find(R"("name":"好")"), std::string::npos) << result.out;
    if (c.errorHas.empty()) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find(R"("name":"雨","duration":"03:25")"), std::string::npos) << result.out;
    } else {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(server.Address("/page") + ": " + c.errorHas), std::string::npos) << result.err;
        // A failed page prints no record of its sound.
        EXPECT_EQ(result.out.find(R"("name":"雨")"), std::string::npos) << result.out;
    }
}

// AHugeHead and ZeroBytesBeforeTheFields must read well; every other case names its error.
INSTANTIATE_TEST_SUITE_P(
    Info, MisbehavingPages,
    ::testing::Values(
        PageCase{"AHugeHead",
                 [](LoopbackConnection& connection, const std::string& page) {
                     std::string cookies;
                     // Sixty headers of about 117 bytes each: some 7 KB of head.
                     for (int i = 0; i < 60; ++i)
                         cookies += "Set-Cookie: c" + std::to_string(i) + "=" + std::string(100, 'v') + "\r\n";
                     connection.Send(HttpResponse("200 OK", cookies, page));
                 },
                 {},
                 ""},
        PageCase{"ZeroBytesBeforeTheFields",
                 [](LoopbackConnection& connection, const std::string& page) {
                     // Three NUL bytes just before the body tag.
                     const size_t body = page.find("<body>");
                     connection.Send(HttpResponse("200 OK", "",
                                                  page.substr(0, body) + std::string("\0\0\0", 3) + page.substr(body)));
                 },
                 {},
                 ""},
        PageCase{"BreaksOffBeforeItsEnd",
                 [](LoopbackConnection& connection, const std::string& page) {
                     // Claims 500 bytes more than it sends, then the handler returns.
                     connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size() + 500) +
                                     "\r\n\r\n" + page);
                 },
                 {},
                 "the page broke off"},
        PageCase{"Stalls",
                 [](LoopbackConnection& connection, const std::string& page) {
                     connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size() + 500) +
                                     "\r\n\r\n" + page);
                     // Holds the connection open, sending nothing more, past the 1 s limit.
                     connection.WaitForHangUp();
                 },
                 {"--timeout", "1"},
                 "the page did not arrive whole within 1 s"},
        PageCase{"Trickles",
                 [](LoopbackConnection& connection, const std::string& page) {
                     // The head at once; each byte of the page then takes 20 ms, over 1 s in all
                     // for any page longer than 50 bytes.
                     connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n");
                     // Until the program gives up and hangs up.
                     for (const char c : page) {
                         // Send fails once the program has hung up, which ends the loop.
                         if (!connection.Send(std::string(1, c))) return;
                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                     }
                 },
                 {"--timeout", "1"},
                 "the page did not arrive whole within 1 s"},
        PageCase{"RedirectsToAFile",
                 [](LoopbackConnection& connection, const std::string&) {
                     // A redirect away from http.
                     connection.Send(HttpResponse("302 Found", "Location: file:///etc/passwd\r\n", ""));
                 },
                 {},
                 "redirect to a non-http address refused: file:///etc/passwd"},
        PageCase{"RedirectsForEver",
                 [](LoopbackConnection& connection, const std::string&) {
                     // Each answer sends the client back to the same path.
                     connection.Send(HttpResponse("302 Found", "Location: /page\r\n", ""));
                 },
                 {},
                 "too many redirects, the last to /page"},
        PageCase{"NegativeLength",
                 [](LoopbackConnection& connection, const std::string& page) {
                     // A negative Content-Length.
                     connection.Send("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n" + page);
                 },
                 {},
                 "the server's answer is malformed: "},
        PageCase{"LargerThanTheLimit",
                 [](LoopbackConnection& connection, const std::string& page) {
                     // 64 MiB and one byte of spaces after the page; -j 2 fetches "/good" beside
                     // it.
                     connection.Send(HttpResponse("200 OK", "", page + std::string((64 << 20) + 1, ' ')));
                 },
                 {"-j", "2"},
                 "the page is larger than 64 MiB"}),
    [](const auto& info) { return std::string(info.param.test); });

// --- usage, help, version, language ---

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class UsageErrors : public CommandLine, public ::testing::WithParamInterface<UsageCase> {};

// A usage error exits with 2 and writes only to standard error: the message, then the usage line.
TEST_P(UsageErrors, ExitWithTwoAndAUsageHint) {
    const ChildResult result = Run(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    // The same usage line follows every message.
    EXPECT_EQ(result.err, "varnoke: " + GetParam().message +
                              "\nusage: varnoke info|get [--json] [-q] [-j N] [-o DIR] ADDRESS...\n");
}

// Options may follow the addresses ("-j" last), take the "--jobs=" form or be glued to their value
// ("-j+4").
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrors,
    ::testing::Values(
        UsageCase{"UnknownOption", {"info", "--bogus", "a"}, "unknown option '--bogus'"},
        UsageCase{"UnknownCommand", {"fetch", "a"}, "unknown command 'fetch'"},
        UsageCase{"MissingJobs", {"info", "a", "-j"}, "option -j needs a value"},
        UsageCase{"ZeroJobs", {"info", "-j", "0", "a"}, "-j needs a whole number of at least 1, not '0'"},
        UsageCase{"WordJobs", {"info", "--jobs=many", "a"}, "-j needs a whole number of at least 1, not 'many'"},
        // A number is its digits alone: no blank, no sign.
        UsageCase{"BlankJobs", {"info", "-j", " 4", "a"}, "-j needs a whole number of at least 1, not ' 4'"},
        UsageCase{"SignedJobs", {"info", "-j+4", "a"}, "-j needs a whole number of at least 1, not '+4'"},
        UsageCase{
            "BlankTimeout", {"info", "--timeout= 5", "a"}, "--timeout needs a whole number of at least 1, not ' 5'"},
        UsageCase{"MissingDirectory", {"get", "a", "-o"}, "option -o needs a value"},
        UsageCase{"OptionsOnly", {"--json"}, "no command given"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandLine, VersionAndHelp) {
    const ChildResult version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version line exactly as printed.
    EXPECT_EQ(version.out, "varnoke 1.0.0\n");
    const ChildResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("usage: varnoke info")) << help.out;
}

// Only the locale variables change between rounds; "/missing" is not served, so each round has a
// reason to print.
TEST_F(CommandLine, SpeaksChineseUnderAChineseLocale) {
    LoopbackSite site;
    struct LocaleCase {
        std::vector<std::pair<std::string, std::string>> environment;
        bool chinese;
    };
    // LC_MESSAGES wins over LANG, LC_ALL over both, and with none set by the case the output is
    // English.
    for (const LocaleCase& c : {LocaleCase{{{"LANG", "zh_CN.UTF-8"}}, true},
                                LocaleCase{{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_TW.UTF-8"}}, true},
                                LocaleCase{{{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", "C"}}, false}, LocaleCase{{}, false}}) {
        const ChildResult result = Run({"info", "--json", site.Address("/missing")}, {}, c.environment);
        EXPECT_EQ(result.exitCode, 1);
        // The reason both in the error line and in the JSON error.
        const std::string reason = c.chinese ? "HTTP 状态 404" : "HTTP status 404";
        EXPECT_EQ(result.err, site.Address("/missing") + ": " + reason + "\n");
        EXPECT_EQ(result.out, R"({"address":")" + site.Address("/missing") + R"(","error":")" + reason + "\"}\n");
        // The help changes language with the messages.
        EXPECT_EQ(Run({"--help"}, {}, c.environment).out.starts_with("用法"), c.chinese);
    }
}

}  // namespace
