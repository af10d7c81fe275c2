// A sound page read in its own UTF-8: character references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/page_reading.h"
#include "text/text.h"

namespace {

struct Conversion {
    std::string in;
    std::string out;
};

TEST(CharacterReferences, DecodeTheFiveNamedAndEveryNumericForm) {
    for (const auto& [in, out] : std::vector<Conversion>{
             {"a&amp;b&lt;c&gt;d&quot;e&#39;f", "a&b<c>d\"e'f"},
             {"&#20013;&#x4E2D;&#X4e2d;", "中中中"},
             {"&amp;amp;", "&amp;"},                                            // one pass only
             {"&nbsp; &copy &#; &#x; &#12 &", "&nbsp; &copy &#; &#x; &#12 &"},  // left as written
             {"&#0;&#xD800;&#x110000;&#99999999999;", "\uFFFD\uFFFD\uFFFD\uFFFD"},
         })
        EXPECT_EQ(DecodeCharacterReferences(in), out) << in;
}

TEST(SoundOfPage, NameEndsAtItsOwnMarker) {
    const std::string euro = "\xE2\x82\xAC";  // 0x80 in code page 936, a byte the window's scan pairs
    const std::string nameStart = "<h1 class=\"s_name\"  title=\"";
    for (const std::string& name : {"5" + euro, std::string("\xE4\xB8\xAD"), std::string("a")})
        EXPECT_EQ(SoundOfPage(Text(nameStart + name + "\">x</h1><a title=\"y\">")).name, name) << name;
}

}  // namespace
