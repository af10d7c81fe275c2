#include "app/chinese.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

namespace {

QFont WindowFont() {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

}  // namespace

void UseWindowFont(QWidget* window) {
    const QFont font = WindowFont();
    window->setFont(font);
    for (QWidget* control : window->findChildren<QWidget*>()) control->setFont(font);
}

void UseSimplifiedChinese(QTranslator& qtTexts) {
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    // For the boxes and menus Qt makes; the program's own windows also set
    // it on their controls (UseWindowFont).
    QApplication::setFont(WindowFont());
}
