// The command line's reading of a sound page: the block and the JSON line
// are safe to print and say what the page says, and the name is the one
// the window reads, in UTF-8 rather than in code page 936.
#include <QString>

#include <cstring>
#include <string>

#include "cli/sound_page.h"
#include "sound/fields.h"
#include "tests/fuzz/contract.h"
#include "tests/fuzz/json_check.h"
#include "text/codepage.h"
#include "text/text.h"
#include "text/utf8.h"

namespace {

// The code page 936 text in UTF-8: read into UTF-16 units by the toolkit,
// which writes no UTF-8 itself.
std::string AnsiToUtf8(const Text& ansi) {
    const Bytes wide = Utf8ToWide(ansi, 936);
    std::u16string units(size_t(wide.Length()) / 2, u'\0');
    std::memcpy(units.data(), wide.View().data(), units.size() * 2);
    return QString::fromStdU16String(units.substr(0, units.find(u'\0'))).toStdString();
}

// The name as the window reads it, in UTF-8.
std::string WindowName(const Text& page) { return AnsiToUtf8(ExtractSoundField(page, SoundFieldTable()[3])); }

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
        Require(AnsiToUtf8(Utf8ToAnsi(Text(sound.name))) == WindowName(page),
                "the command line reads the name the window reads");
    return 0;
}
