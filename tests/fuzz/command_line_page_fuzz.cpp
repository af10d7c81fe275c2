// The command line's reading of a sound page: the block and the JSON line
// are safe to print and say what the page says, and the name is the one
// the window reads, in UTF-8 rather than in code page 936.
#include "cli/sound_page.h"
#include "sound/fields.h"
#include "tests/fuzz/contract.h"
#include "tests/fuzz/json_check.h"
#include "text/codepage.h"
#include "text/text.h"
#include "text/utf8.h"

namespace {

Text AnsiToUtf8(const Text& ansi) { return WideToAnsi(Utf8ToWide(ansi, 936), 65001); }

// The name as the window reads it, in UTF-8.
std::string WindowName(const Text& page) {
    return std::string(AnsiToUtf8(ExtractSoundField(page, SoundFieldTable()[3])).View());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Text page(std::string_view(reinterpret_cast<const char*>(data), size));
    const PageSound sound = SoundOfPage(page);

    const std::string block = SoundBlock(sound);
    Require(ValidUtf8(block) == block, "the block is well-formed UTF-8");
    ForEachCharacter(block, [](char32_t c, std::string_view) {
        Require(c == '\n' || !IsTerminalControl(c), "the block holds no terminal control");
    });
    RequireJsonLine(SoundJson("http://echo.example/sound/1", sound), {{"address", "http://echo.example/sound/1"},
                                                                      {"name", sound.name},
                                                                      {"duration", sound.duration},
                                                                      {"cover", sound.cover},
                                                                      {"link", sound.link}});

    // Where no character reference changes the name and no character is
    // the euro sign, which the window's scan reads on past (page_reading.h),
    // both read the same name; the window's lacks what code page 936 lacks.
    const std::string_view bytes = page.View();
    if (bytes.find('&') == bytes.npos && bytes.find("\xE2\x82\xAC") == bytes.npos)
        Require(AnsiToUtf8(Utf8ToAnsi(Text(sound.name))).View() == WindowName(page),
                "the command line reads the name the window reads");
    return 0;
}
