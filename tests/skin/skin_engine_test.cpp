// The skin engine as the program uses it: the real jedata.dll, loaded with
// dlopen and styling a real application.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QStyle>

#include <fstream>
#include <memory>
#include <string>

#include "skin/exports.h"
#include "tests/support/data_home.h"

using namespace Qt::StringLiterals;

namespace {

// Holds the three entry points looked up in the library; every member stays null when the library
// cannot be opened, and SetUp turns any null into a failure.
struct Engine {
    SkinH_AttachExFn* attach;
    SkinH_AdjustHSVFn* adjustHsv;
    SkinH_AdjustAeroFn* adjustAero;
};

const Engine& LoadedEngine() {
    // The static lambda opens the library once for the whole test program; the handle is never
    // closed, so the pointers stay valid and the engine's state carries from one test to the next.
    static const Engine engine = [] {
        // RTLD_NOW resolves every symbol at load, so a library with an unresolved dependency fails
        // here rather than at its first call.
        void* library = dlopen(VARNOKE_SKIN_ENGINE_FILE, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return Engine{};
        // dlsym gives null for a name the library does not export, leaving that member null for
        // the SetUp assertion to catch.
        return Engine{reinterpret_cast<SkinH_AttachExFn*>(dlsym(library, "SkinH_AttachEx")),
                      reinterpret_cast<SkinH_AdjustHSVFn*>(dlsym(library, "SkinH_AdjustHSV")),
                      reinterpret_cast<SkinH_AdjustAeroFn*>(dlsym(library, "SkinH_AdjustAero"))};
    }();
    return engine;
}

// A window shows throughout, so that every change applies at once.
class SkinEngineTest : public testing::Test {
   protected:
    void SetUp() override {
        engine_ = LoadedEngine();
        // ASSERT_TRUE returns from SetUp on failure, so no test body calls through a null pointer.
        ASSERT_TRUE(engine_.attach && engine_.adjustHsv && engine_.adjustAero);
        // The window is shown before the reset below, so the reset applies at once rather than
        // waiting for a first window.
        shown_->show();
        // A zero shift brings colours back to the skin's own, as the hue test checks, so each test
        // starts unshifted whatever the previous one left.
        engine_.adjustHsv(0, 0, 0);
    }

    // Writes the skin file and attaches it; the engine's result.
    int Attach(const std::string& content) {
        // Every call writes the same file in the temporary data home; trunc keeps a shorter skin
        // from inheriting the tail of a longer one.
        const std::string path = home_.Path() + "/skin.she";
        // The temporary stream is flushed and closed at the end of this statement, before the
        // engine reads the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        return engine_.attach(path.c_str(), "");
    }

    // The colour in the palette's current group, not a particular one such as Disabled.
    static QColor Role(QPalette::ColorRole role) { return QApplication::palette().color(role); }

    // Members are destroyed in reverse order, so the shown widget goes before the data home
    // restores XDG_DATA_HOME.
    TemporaryDataHome home_;
    Engine engine_{};
    std::unique_ptr<QWidget> shown_ = std::make_unique<QWidget>();
};

// A header line, then one setting per line; everything after the line "sheet" is a template in
// which @name stands for a colour, @radius for the corner radius and @sheen(colour) for a colour
// glossed toward white by the first adjustAero argument.
constexpr char kSkin[] =
    ".SHE 1\n"
    "name    test\n"
    "style   Fusion\n"
    "radius  2\n"
    "colour  face    #F0F0F0\n"
    "colour  accent  #2A7AC0\n"
    "colour  muted   #8C8C8C\n"
    "role    Window  face\n"
    "role    Highlight accent\n"
    "role    Disabled:WindowText muted\n"
    "sheet\n"
    "QPushButton { background: @sheen(face); border-color: @accent; border-radius: @radius; }\n";

TEST_F(SkinEngineTest, AttachAppliesTheStylePaletteAndStyleSheet) {
    ASSERT_EQ(Attach(kSkin), 1);
    EXPECT_EQ(Role(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(Role(QPalette::Highlight), QColor(0x2A, 0x7A, 0xC0));
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::WindowText), QColor(0x8C, 0x8C, 0x8C));
    // The Disabled: prefix sets only the disabled group, so the active WindowText keeps its own
    // colour.
    EXPECT_NE(QApplication::palette().color(QPalette::Active, QPalette::WindowText), QColor(0x8C, 0x8C, 0x8C));
    // No gloss, so @sheen(face) renders face itself, and a radius of 2 renders @radius as 2px.
    engine_.adjustAero(0, 0, 0, 2, 0, 0, 0, 0, 0);
    EXPECT_EQ(qApp->styleSheet(),
              u"QPushButton { background: #f0f0f0; border-color: #2a7ac0; border-radius: 2px; }\n"_s);
    EXPECT_EQ(qApp->property("skinEngine").toString(), u"jedata"_s);
}

// Each skin below differs from kSkin by one edit; refusing must leave the sheet and palette
// exactly as the good skin set them, so the engine cannot apply part of a file before finding its
// fault.
TEST_F(SkinEngineTest, RefusedSkinChangesNothing) {
    ASSERT_EQ(Attach(kSkin), 1);
    const QString sheet = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    const std::string good = kSkin;
    // Replaces the first occurrence of from; each from must occur in kSkin, since find would give
    // npos and replace would throw.
    auto with = [&](std::string_view from, std::string_view to) {
        std::string changed = good;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    const std::string refused[] = {
        "",
        with(".SHE 1", "SHE 1"),
        with(".SHE 1", ".SHE 2"),
        with("name    test", "title   test"),
        with("role    Window  face", "role    Windows face"),
        with("role    Window  face", "role    Window  paper"),
        with("role    Disabled:WindowText", "role    Pressed:WindowText"),
        with("#F0F0F0", "#GGGGGG"),
        with("colour  muted   #8C8C8C", "colour  face    #8C8C8C"),
        with("style   Fusion", "style   NoSuchStyle"),
        with("@accent", "@paper"),
        with("@sheen(face)", "@sheen"),
        with("sheet\n", "sheets\n"),
    };
    for (const std::string& content : refused) {
        SCOPED_TRACE(content);
        EXPECT_EQ(Attach(content), 0);
        EXPECT_EQ(qApp->styleSheet(), sheet);
        EXPECT_EQ(QApplication::palette(), palette);
    }
    // A path that does not exist and null arguments are refused the same way.
    EXPECT_EQ(engine_.attach((home_.Path() + "/missing.she").c_str(), ""), 0);
    EXPECT_EQ(engine_.attach(nullptr, nullptr), 0);
    EXPECT_EQ(qApp->styleSheet(), sheet);
}

TEST_F(SkinEngineTest, HueShiftTurnsColoursAndLeavesGreysAlone) {
    ASSERT_EQ(Attach(kSkin), 1);
    const QColor accent = Role(QPalette::Highlight);
    EXPECT_EQ(engine_.adjustHsv(-80, 0, 0), 1);
    const QColor shifted = Role(QPalette::Highlight);
    // The tolerance of 1 allows for rounding when the colour goes through HSV and back to 8-bit
    // RGB.
    EXPECT_NEAR(shifted.hsvHue(), accent.hsvHue() - 80, 1);
    EXPECT_NEAR(shifted.hsvSaturation(), accent.hsvSaturation(), 1);
    EXPECT_NEAR(shifted.value(), accent.value(), 1);
    // #F0F0F0 has zero saturation, so turning its hue changes nothing.
    EXPECT_EQ(Role(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_TRUE(qApp->styleSheet().contains(shifted.name()));

    // Each adjustment is measured from the skin's own colours.
    engine_.adjustHsv(-80, 0, 0);
    EXPECT_EQ(Role(QPalette::Highlight), shifted);
    engine_.adjustHsv(0, 0, 0);
    EXPECT_EQ(Role(QPalette::Highlight), accent);
    // 500 lands where 180 would: accent hue 208 becomes (208 + 180) % 360 = 28.
    engine_.adjustHsv(500, 0, 0);
    EXPECT_NEAR(Role(QPalette::Highlight).hsvHue(), (accent.hsvHue() + 180) % 360, 1);
    engine_.adjustHsv(0, -100, 0);
    EXPECT_EQ(Role(QPalette::Highlight).hsvSaturation(), 0);
    // Value -100 takes every colour to black, greys included.
    engine_.adjustHsv(0, 0, -100);
    EXPECT_EQ(Role(QPalette::Highlight), QColor(Qt::black));
    EXPECT_EQ(Role(QPalette::Window), QColor(Qt::black));
}

TEST_F(SkinEngineTest, GlassGlossesButtonsAndRoundsCorners) {
    ASSERT_EQ(Attach(kSkin), 1);
    // Full gloss takes @sheen(face) all the way to white; the border keeps the accent, since gloss
    // touches only @sheen.
    EXPECT_EQ(engine_.adjustAero(255, 0, 0, 3, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(qApp->styleSheet(),
              u"QPushButton { background: #ffffff; border-color: #2a7ac0; border-radius: 3px; }\n"_s);
    // A radius of 50 renders as 12px, as the expectation below shows.
    engine_.adjustAero(210, 0, 0, 50, 0, 0, 0, 0, 0);
    // 0xF0 + (0xFF - 0xF0) * 210 / 255 = 0xFC
    EXPECT_EQ(qApp->styleSheet(),
              u"QPushButton { background: #fcfcfc; border-color: #2a7ac0; border-radius: 12px; }\n"_s);
}

TEST_F(SkinEngineTest, WhileNoWidgetShowsTheLookWaitsForTheFirstWindowToBePolished) {
    // With the fixture's window gone, the assertion checks that no widget from an earlier test
    // survives either.
    shown_.reset();
    ASSERT_TRUE(QApplication::allWidgets().isEmpty());
    // Clears the sheet an earlier test left, so an empty sheet below means the engine has applied
    // nothing yet.
    qApp->setStyleSheet(QString());
    const QPalette beforePalette = QApplication::palette();
    const QString glossed = u"QPushButton { background: #ffffff; border-color: #2a7ac0; border-radius: 3px; }\n"_s;
    // Attached with no widget at all, then a window built and adjusted, as
    // the program starts.
    ASSERT_EQ(Attach(kSkin), 1);
    EXPECT_EQ(qApp->styleSheet(), QString());
    QWidget window;
    auto* button = new QPushButton(u"按钮"_s, &window);
    // The adjustment succeeds and is kept while the look is still waiting to apply.
    EXPECT_EQ(engine_.adjustAero(255, 0, 0, 3, 0, 0, 0, 0, 0), 1);
    // A control polished on its own, for a style sheet of its own, is not
    // its window showing.
    button->setStyleSheet(u"QPushButton { padding: 1px; }"_s);
    button->ensurePolished();
    EXPECT_EQ(qApp->styleSheet(), QString());
    EXPECT_EQ(QApplication::palette(), beforePalette);

    // Showing the window applies the skin together with the gloss and radius set while it waited.
    window.show();
    EXPECT_EQ(qApp->styleSheet(), glossed);
    EXPECT_EQ(Role(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
    // With a widget showing, a change applies at once.
    engine_.adjustAero(210, 0, 0, 3, 0, 0, 0, 0, 0);
    EXPECT_TRUE(qApp->styleSheet().contains(u"#fcfcfc"_s));
}

// Tokens start with @ and a lowercase name: an unknown capitalised name, a lone @ and unmatched or
// empty parentheses are copied as text, while an undefined name, an argument to a plain colour or
// to @radius, and @sheen without a known colour refuse the skin.
TEST_F(SkinEngineTest, TokensOfTheSheetTemplate) {
    const struct {
        const char* sheet;
        const char16_t* rendered;  // nullptr: the skin is refused
    } cases[] = {
        {"a{b:@face;c:@accent}", u"a{b:#f0f0f0;c:#2a7ac0}"},
        {"@face@accent", u"#f0f0f0#2a7ac0"},
        {"a@ b@@face @", u"a@ b@#f0f0f0 @"},
        {"@sheen(face)x", u"#f0f0f0x"},
        {"@face(x", u"#f0f0f0(x"},
        {"@radius()", u"2px()"},
        {"@Face", u"@Face"},
        {"@face2", nullptr},
        {"@face(accent)", nullptr},
        {"@sheen", nullptr},
        {"@sheen(paper)", nullptr},
        {"@radius(face)", nullptr},
    };
    // kSkin up to and including "sheet\n", six characters, so each case supplies only the
    // template.
    const std::string head = std::string(kSkin).substr(0, std::string(kSkin).find("sheet\n") + 6);
    engine_.adjustAero(0, 0, 0, 2, 0, 0, 0, 0, 0);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.sheet);
        const int attached = Attach(head + test.sheet);
        if (test.rendered == nullptr) {
            EXPECT_EQ(attached, 0);
            continue;
        }
        // ASSERT stops at the first case that fails to attach, since the sheet read below would
        // belong to an earlier case.
        ASSERT_EQ(attached, 1);
        EXPECT_EQ(qApp->styleSheet(), QString::fromUtf16(test.rendered));
    }
}

TEST_F(SkinEngineTest, TheProgramsSkinTurnsFromBlueToGreen) {
    std::ifstream file(VARNOKE_SKIN_FILE, std::ios::binary);
    const std::string win8((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Checked before attaching, so a wrong path fails here and not as a refused skin.
    ASSERT_EQ(win8.substr(0, 4), ".SHE");
    ASSERT_EQ(Attach(win8), 1);
    EXPECT_EQ(Role(QPalette::Window), Role(QPalette::Button));
    const int blue = Role(QPalette::Highlight).hsvHue();
    // The program's own adjustments: a shift of -80 in hue, then gloss 210 and radius 3.
    engine_.adjustHsv(-80, 0, 0);
    engine_.adjustAero(210, 0, 0, 3, 0, 0, 0, 0, 0);
    const int green = Role(QPalette::Highlight).hsvHue();
    // Hue ranges for before and after the shift; << prints the hue that missed.
    EXPECT_TRUE(blue >= 190 && blue < 250) << blue;
    EXPECT_TRUE(green >= 100 && green < 160) << green;
    EXPECT_TRUE(qApp->styleSheet().contains(u"border-radius: 3px"_s));
}

}  // namespace
