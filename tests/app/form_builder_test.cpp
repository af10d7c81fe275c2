// Windows built from Designer forms: every kind of value the program's forms
// use reaches its property, and a form holding anything else is refused.
#include "app/form_builder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

#include "tests/support/window_test_main.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a minimal form: a top-level QWidget named Probe with a 300x200 geometry and a title. The
// children go inside that widget. The tail goes after its closing tag and before resources, which
// is where the tab stops or a second top-level widget are placed. The XML comment checks that
// comments are skipped rather than refused.
QByteArray Form(const QByteArray& children, const QByteArray& tail = "") {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Probe</class>
 <!-- a comment is no content -->
 <widget class="QWidget" name="Probe">
  <property name="geometry"><rect><x>10</x><y>20</y><width>300</width><height>200</height></rect></property>
  <property name="windowTitle"><string notr="true">标题</string></property>
)" + children +
           " </widget>\n" + tail + " <resources/>\n <connections/>\n</ui>\n";
}

// Covers every value kind the forms use: rect, enum, set, string (with and without notr), number,
// bool, palette and tab stops. It also covers Chinese object names and widgets nested in the
// top-level one.
TEST(BuildForm, EveryKindOfValueReachesItsProperty) {
    const QByteArray children = R"(
  <widget class="QLabel" name="图片">
   <property name="geometry"><rect><x>-3</x><y>0</y><width>70</width><height>15</height></rect></property>
   <property name="frameShape"><enum>QFrame::Box</enum></property>
   <property name="alignment"><set>Qt::AlignRight|Qt::AlignBottom</set></property>
   <property name="focusPolicy"><enum>Qt::NoFocus</enum></property>
  </widget>
  <widget class="QLineEdit" name="地址">
   <property name="text"><string>第一行</string></property>
   <property name="maxLength"><number>40</number></property>
  </widget>
  <widget class="QPushButton" name="按钮">
   <property name="text"><string>按钮</string></property>
   <property name="autoDefault"><bool>true</bool></property>
  </widget>
  <widget class="QPlainTextEdit" name="信息">
   <property name="palette"><palette><active/><inactive>
     <colorrole role="Highlight"><brush brushstyle="SolidPattern"><color alpha="255"><red>1</red><green>2</green><blue>3</blue></color></brush></colorrole>
   </inactive><disabled/></palette></property>
   <property name="styleSheet"><string>QPlainTextEdit { font-size: 12px; }</string></property>
   <property name="verticalScrollBarPolicy"><enum>Qt::ScrollBarAlwaysOff</enum></property>
   <property name="tabChangesFocus"><bool>true</bool></property>
   <property name="lineWrapMode"><enum>QPlainTextEdit::NoWrap</enum></property>
   <property name="accessibleName"><string>信息框</string></property>
  </widget>
)";
    const QByteArray tabStops =
        " <tabstops><tabstop>按钮</tabstop><tabstop>地址</tabstop><tabstop>信息</tabstop></tabstops>\n";
    // BuildForm hands back a widget the caller owns, or nullptr when it refuses the form, so the
    // unique_ptr frees it at the end of the test.
    const std::unique_ptr<QWidget> window(BuildForm(Form(children, tabStops)));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    // Building a form does not show it.
    EXPECT_FALSE(window->isVisible());
    // The size comes from the top-level geometry, 300x200; the position (10, 20) is not checked
    // here.
    EXPECT_EQ(window->size(), QSize(300, 200));
    EXPECT_EQ(window->windowTitle(), u"标题"_s);

    auto* label = window->findChild<QLabel*>(u"图片"_s);
    ASSERT_NE(label, nullptr);
    // A negative coordinate such as x = -3 must survive parsing unchanged.
    EXPECT_EQ(label->geometry(), QRect(-3, 0, 70, 15));
    EXPECT_EQ(label->frameShape(), QFrame::Box);
    EXPECT_EQ(label->alignment(), Qt::AlignRight | Qt::AlignBottom);
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);

    auto* address = window->findChild<QLineEdit*>(u"地址"_s);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->text(), u"第一行"_s);
    EXPECT_EQ(address->maxLength(), 40);
    auto* button = window->findChild<QPushButton*>(u"按钮"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->autoDefault());

    auto* information = window->findChild<QPlainTextEdit*>(u"信息"_s);
    ASSERT_NE(information, nullptr);
    // The form sets only the Inactive Highlight colour, built from red 1, green 2 and blue 3.
    EXPECT_EQ(information->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(1, 2, 3));
    // Only the roles the form names are set; the rest follow the application.
    EXPECT_EQ(information->palette().color(QPalette::Active, QPalette::Highlight),
              QApplication::palette(information).color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(information->styleSheet(), u"QPlainTextEdit { font-size: 12px; }"_s);
    EXPECT_EQ(information->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(information->tabChangesFocus());
    EXPECT_EQ(information->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(information->accessibleName(), u"信息框"_s);

    // The named controls in focus-chain order after the button (the chain
    // also holds their inner widgets, as an edit box's viewport).
    QStringList order;
    // The focus chain is circular, so walking from the button stops when it comes back to the
    // button. Only the two named edits are recorded, which skips inner widgets such as viewports.
    for (QWidget* next = button->nextInFocusChain(); next != button; next = next->nextInFocusChain())
        if (next == information || next == address) order << next->objectName();
    // Unlike the order of creation, which would give 信息 first.
    EXPECT_EQ(order, (QStringList{u"地址"_s, u"信息"_s}));
}

// Every case must give nullptr. Each form differs from a valid one in one place: the widget class,
// the property name, the value kind, the enum key, an enum on a non-enum property, a non-numeric
// number, "3O" with a letter O, a red channel of "x" or 256 (above 255), a non-numeric alpha, an
// unknown role, the role count NColorRoles, a layout, a tab stop naming no control, two or no
// top-level widgets, non-form XML, XML cut short, or empty input.
TEST(BuildForm, RefusesWhatItDoesNotUnderstand) {
    const struct {
        const char* name;
        QByteArray form;
    } cases[] = {
        {"unknown widget class", Form(R"(<widget class="QSlider" name="s"/>)")},
        {"unknown property",
         Form(R"(<widget class="QLabel" name="l"><property name="noSuchThing"><bool>true</bool></property></widget>)")},
        {"value of another kind",
         Form(
             R"(<widget class="QLabel" name="l"><property name="text"><color><red>1</red></color></property></widget>)")},
        {"unknown enum key",
         Form(
             R"(<widget class="QLabel" name="l"><property name="frameShape"><enum>QFrame::Wavy</enum></property></widget>)")},
        {"enum for a property that is none",
         Form(R"(<widget class="QLabel" name="l"><property name="text"><enum>Qt::NoFocus</enum></property></widget>)")},
        {"number that is not one",
         Form(
             R"(<widget class="QLineEdit" name="e"><property name="maxLength"><number>many</number></property></widget>)")},
        {"rectangle part that is not a number",
         Form(
             R"(<widget class="QLabel" name="l"><property name="geometry"><rect><x>1</x><y>2</y><width>3O</width><height>4</height></rect></property></widget>)")},
        {"colour channel that is not a number",
         Form(
             R"(<widget class="QLabel" name="l"><property name="palette"><palette><active><colorrole role="Base"><brush brushstyle="SolidPattern"><color><red>x</red></color></brush></colorrole></active></palette></property></widget>)")},
        {"colour channel beyond 255",
         Form(
             R"(<widget class="QLabel" name="l"><property name="palette"><palette><active><colorrole role="Base"><brush brushstyle="SolidPattern"><color><red>256</red></color></brush></colorrole></active></palette></property></widget>)")},
        {"alpha that is not a number",
         Form(
             R"(<widget class="QLabel" name="l"><property name="palette"><palette><active><colorrole role="Base"><brush brushstyle="SolidPattern"><color alpha="half"><red>1</red></color></brush></colorrole></active></palette></property></widget>)")},
        {"unknown colour role",
         Form(
             R"(<widget class="QLabel" name="l"><property name="palette"><palette><active><colorrole role="Glow"><brush brushstyle="SolidPattern"><color><red>1</red></color></brush></colorrole></active></palette></property></widget>)")},
        {"the count of colour roles, which is none",
         Form(
             R"(<widget class="QLabel" name="l"><property name="palette"><palette><active><colorrole role="NColorRoles"><brush brushstyle="SolidPattern"><color><red>1</red></color></brush></colorrole></active></palette></property></widget>)")},
        {"a layout", Form(R"(<layout class="QVBoxLayout" name="v"/>)")},
        {"tab stop naming no control", Form("", " <tabstops><tabstop>nobody</tabstop></tabstops>\n")},
        {"two windows", Form("", R"( <widget class="QWidget" name="Other"/>)"
                                 "\n")},
        {"no window", R"(<?xml version="1.0"?><ui version="4.0"><class>Probe</class></ui>)"},
        {"not a form", "<html><body>Probe</body></html>"},
        {"broken XML", Form(R"(<widget class="QLabel" name="l"><property name="text"><string>cut)")},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> window(BuildForm(c.form));
        // A refusal must give nullptr and no partial window.
        EXPECT_EQ(window, nullptr);
    }
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv, false); }
