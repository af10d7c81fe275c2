// The least the main window can cost: a plain Qt Widgets program that builds
// the main window's controls in code, with the same texts, fonts, banner and
// icon (from the program's own asset files, in a Qt resource), and shows it
// centred. No form loader, no skin, no drive C.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QPixmap(QStringLiteral(":/icon.png")));
    // The controls' font: 12 pixels in the simplified Chinese face.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    QWidget window;
    window.setFont(font);
    window.setWindowTitle(QStringLiteral("Varnoke - www.varnoke.example"));
    window.setFixedSize(464, 398);

    auto* banner = new QLabel(&window);
    banner->setGeometry(-3, 0, 470, 152);
    banner->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    banner->setPixmap(QPixmap(QStringLiteral(":/banner.png")));
    auto* address = new QLineEdit(QStringLiteral("http://www.echo.example/sound/3638"), &window);
    address->setGeometry(8, 157, 368, 25);
    (new QPushButton(QStringLiteral(u"按钮"), &window))->setGeometry(382, 157, 72, 24);
    auto* information = new QPlainTextEdit(&window);
    information->setGeometry(7, 186, 450, 183);
    information->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { font-family: \"Noto Sans Mono CJK SC\"; font-size: 12px; font-weight: 400; }"));
    information->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    information->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    (new QPushButton(QStringLiteral(u"在线试听"), &window))->setGeometry(8, 373, 104, 24);
    (new QPushButton(QStringLiteral(u"反馈建议"), &window))->setGeometry(352, 372, 104, 25);
    auto* credit = new QLabel(QStringLiteral(u"Varnoke 开发组 · 2026年12月"), &window);
    credit->setGeometry(132, 376, 200, 24);
    credit->setAlignment(Qt::AlignCenter);

    const QRect screen = window.screen()->geometry();
    window.move((screen.width() - 470) / 2, (screen.height() - 427) / 2);
    address->setFocus();
    window.show();
    return application.exec();
}
