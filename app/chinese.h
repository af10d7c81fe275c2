// What makes every text the windows show simplified Chinese in the form the
// layouts were drawn for, whatever the desktop's locale, font and theme.
//
//   QTranslator qtTexts;
//   UseSimplifiedChinese(qtTexts);   // after the application is made
//   window->setFont(WindowFont());   // on each window of the program's own
#pragma once

class QFont;
class QTranslator;

// 12 pixels, weight 400, in a simplified Chinese face: the font the
// controls' fixed pixel sizes were drawn for. Naming the face, not only the
// language, keeps the simplified glyph forms under any locale: fontconfig's
// first CJK face is often another.
QFont WindowFont();

// Loads Qt's own simplified Chinese texts (message box buttons, the edit
// boxes' menus) into `qtTexts` and installs it, and makes `WindowFont` the
// application's font, for the boxes and menus Qt makes. `qtTexts` must
// outlive the application's use.
void UseSimplifiedChinese(QTranslator& qtTexts);
