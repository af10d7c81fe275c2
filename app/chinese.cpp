#include "app/chinese.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

void UseSimplifiedChinese(QTranslator& qtTexts) {
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    // Naming the face, not only the language, keeps the simplified glyph
    // forms under any locale: fontconfig's first CJK face is often another.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    // Without a class name this also drops the fonts a platform theme set
    // for buttons, labels and edit boxes.
    QApplication::setFont(font);
}
