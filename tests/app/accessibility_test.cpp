// Both windows as a screen reader meets them, read in-process through Qt's
// accessibility interfaces: every control's role, name and description, the
// banner as decoration; and the player's controls in the listen window's
// browser box, with their roles, labels and the states they report as they
// are worked from the keyboard.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/listen/listen_window.h"
#include "app/main_window.h"
#include "app/site.h"
#include "sound/fields.h"
#include "tests/support/listening.h"
#include "tests/support/page_probe.h"
#include "tests/support/sound_server.h"
#include "tests/support/window_test_main.h"
#include "text/codepage.h"

using namespace Qt::StringLiterals;

namespace {

struct Accessible {
    QAccessible::Role role;
    QString name;
    QString description;
    bool operator==(const Accessible& other) const {
        return std::tie(role, name, description) == std::tie(other.role, other.name, other.description);
    }
};

void PrintTo(const Accessible& accessible, std::ostream* out) {
    *out << "{role " << int(accessible.role) << ", \"" << accessible.name.toStdString() << "\", \""
         << accessible.description.toStdString() << "\"}";
}

// The window's controls, by object name, as its accessible interface lists them.
std::map<QString, Accessible> AccessibleControls(QWidget* window) {
    std::map<QString, Accessible> controls;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    for (int index = 0; root != nullptr && index < root->childCount(); ++index) {
        QAccessibleInterface* child = root->child(index);
        controls[child->object()->objectName()] = {child->role(), child->text(QAccessible::Name),
                                                   child->text(QAccessible::Description)};
    }
    return controls;
}

TEST(Accessibility, EveryMainWindowControlHasItsRoleNameAndDescription) {
    const std::unique_ptr<QWidget> window(CreateMainWindow());
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    const std::map<QString, Accessible> expected = {
        {u"图片框1"_s, {QAccessible::Graphic, u""_s, u"装饰图片，不含信息"_s}},
        {u"编辑框_地址"_s,
         {QAccessible::EditableText, u"声音页面地址"_s, u"输入或粘贴 Echo 声音页面的地址，然后按解析按钮"_s}},
        {u"按钮1"_s,
         {QAccessible::Button, u"解析"_s, u"读取地址框中的声音页面，把声音名称、时长、封面和链接添加到信息框末尾"_s}},
        {u"编辑框_信息"_s, {QAccessible::EditableText, u"信息框"_s, u"每次解析得到的声音信息，可以选择并复制"_s}},
        {u"按钮2"_s, {QAccessible::Button, u"在线试听"_s, u"在小窗口中播放最近解析的声音"_s}},
        {u"按钮3"_s, {QAccessible::Button, u"反馈建议"_s, u"此按钮暂无功能"_s}},
        {u"透明标签1"_s, {QAccessible::StaticText, QString::fromUtf8(kCreditLine), u""_s}},
    };
    EXPECT_EQ(AccessibleControls(window.get()), expected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window.get())->text(QAccessible::Name), window->windowTitle());
}

// A control of the player page as a screen reader meets it.
struct WebControl {
    QAccessible::Role role;
    QString name;
    QString description;
    QString value;
    bool pressed = false;
    bool operator==(const WebControl& other) const {
        return std::tie(role, name, description, value, pressed) ==
               std::tie(other.role, other.name, other.description, other.value, other.pressed);
    }
};

void PrintTo(const WebControl& control, std::ostream* out) {
    *out << "{role " << int(control.role) << ", \"" << control.name.toStdString() << "\", \""
         << control.description.toStdString() << "\", \"" << control.value.toStdString() << "\", "
         << (control.pressed ? "pressed" : "not pressed") << "}";
}

void CollectControls(QAccessibleInterface* node, std::vector<WebControl>& controls) {
    for (int index = 0; index < node->childCount(); ++index) {
        QAccessibleInterface* child = node->child(index);
        if (child == nullptr) continue;
        const QAccessible::Role role = child->role();
        if (role == QAccessible::Button || role == QAccessible::Slider || role == QAccessible::Grouping)
            controls.push_back({role, child->text(QAccessible::Name), child->text(QAccessible::Description),
                                child->text(QAccessible::Value), bool(child->state().pressed)});
        CollectControls(child, controls);
    }
}

// The buttons, sliders and groups of the box's page, in page order, as the
// box's accessible interface lists them.
std::vector<WebControl> PlayerControls(QWidget* box) {
    std::vector<WebControl> controls;
    if (QAccessibleInterface* root = QAccessible::queryAccessibleInterface(box)) CollectControls(root, controls);
    return controls;
}

// Gives the element of the player page with `id` the focus and sends it a
// key through the box, as a keyboard user would; true once the page has
// handled the key. Keys and scripts reach the page by separate ways, so a
// key not waited for could land after the next element took the focus.
bool PressOn(QWidget* box, const QString& id, Qt::Key key) {
    const int before = EvaluateInBox(box,
                                     u"if (window.keysSeen === undefined) {"
                                     "  window.keysSeen = 0;"
                                     "  document.addEventListener('keyup', () => ++window.keysSeen);"
                                     "}"
                                     "document.getElementById('%1').focus();"
                                     "window.keysSeen"_s.arg(id))
                           .toInt();
    QTest::keyClick(box->focusProxy() != nullptr ? box->focusProxy() : box, key);
    return QTest::qWaitFor([&] { return EvaluateInBox(box, u"window.keysSeen"_s).toInt() > before; }, 5000);
}

TEST(Accessibility, ListenWindowNamesThePlayerAndItsControlsTellTheirState) {
    QTemporaryDir directory;
    SoundServer server(MakeTestSound(directory.path().toStdString()));
    StoreSoundField(SoundFieldTable()[0], Text(server.Address("/sound.mp3")));
    StoreSoundField(SoundFieldTable()[3], Utf8ToAnsi(Text("雨声")));

    WhileListening(OpenListenWindow, [&](QWidget* window) {
        const std::map<QString, Accessible> controls = AccessibleControls(window);
        ASSERT_EQ(controls.size(), 1u);
        EXPECT_EQ(controls.begin()->first, u"超文本浏览框1"_s);
        EXPECT_EQ(controls.begin()->second.name, u"播放器"_s);
        EXPECT_EQ(controls.begin()->second.description, u"播放或暂停声音、跳到某一位置、调节音量"_s);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(window)->text(QAccessible::Name), window->windowTitle());

        QWidget* box = BrowserBox(window);
        ASSERT_TRUE(WaitForPlaying(box));
        // What the platform's accessibility bridge does when a screen reader
        // starts: the web engine then builds the page's accessible tree.
        QAccessible::setActive(true);
        std::vector<WebControl> player;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (player = PlayerControls(box)).size() == 5; }, 10000));

        // Playing, at full volume: the button offers to pause; the position
        // reads as time so far of the whole.
        const QString position = player[1].value;
        EXPECT_TRUE(position.endsWith(u" / 0:20"_s)) << position.toStdString();
        const std::vector<WebControl> playing = {
            {QAccessible::Button, u"暂停"_s, u"暂停"_s, u""_s},
            {QAccessible::Slider, u"播放位置"_s, u""_s, position},
            {QAccessible::Grouping, u"音量"_s, u"音量"_s, u""_s},
            {QAccessible::Button, u"静音"_s, u""_s, u""_s, false},
            {QAccessible::Slider, u"音量大小"_s, u""_s, u"100%"_s},
        };
        EXPECT_EQ(player, playing);

        // Worked from the keyboard, each control reports its new state.
        struct Step {
            QString id;
            Qt::Key key;
            size_t control;
            WebControl then;
            int presses = 1;
        };
        const Step steps[] = {
            {u"toggle"_s, Qt::Key_Space, 0, {QAccessible::Button, u"播放"_s, u"播放"_s, u""_s}},
            // Back to the start from wherever a slow machine paused it.
            {u"track"_s, Qt::Key_Left, 1, {QAccessible::Slider, u"播放位置"_s, u""_s, u"0:00 / 0:20"_s}, 4},
            {u"levels"_s, Qt::Key_Left, 4, {QAccessible::Slider, u"音量大小"_s, u""_s, u"75%"_s}},
            {u"speaker"_s, Qt::Key_Return, 3, {QAccessible::Button, u"静音"_s, u""_s, u""_s, true}},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.id.toStdString());
            for (int press = 0; press < step.presses; ++press) ASSERT_TRUE(PressOn(box, step.id, step.key));
            const bool reported = QTest::qWaitFor(
                [&] { return (player = PlayerControls(box)).size() == 5 && player[step.control] == step.then; }, 5000);
            EXPECT_TRUE(reported) << "last seen: " << testing::PrintToString(player);
        }
    });
    ReleaseSoundFields();
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv, true); }
