#include "app/chinese.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

QFont WindowFont() {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

void UseSimplifiedChinese(QTranslator& qtTexts) {
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    // A platform theme may set fonts for each kind of control anew, after
    // this; the windows therefore set theirs too.
    QApplication::setFont(WindowFont());
}
