// What makes every text the windows show simplified Chinese in the form the
// layouts were drawn for, whatever the desktop's locale, font and theme.
//
//   QTranslator qtTexts;
//   UseSimplifiedChinese(qtTexts);   // after the application is made
//   UseWindowFont(window);           // on each window of the program's own
#pragma once

class QTranslator;
class QWidget;

// Gives the window and every control in it the windows' font: 12 pixels,
// weight 400, in a simplified Chinese face, the font the controls' fixed
// pixel sizes were drawn for. Naming the face, not only the language, keeps
// the simplified glyph forms under any locale: fontconfig's first CJK face
// is often another. Under a style sheet, as the skin sets one, a control
// takes its kind's font from the application, not its window's, and a
// platform theme may set those fonts anew at any time; a control's own font
// outlasts both. A control whose style sheet names a font keeps that one.
void UseWindowFont(QWidget* window);

// Loads Qt's own simplified Chinese texts (message box buttons, the edit
// boxes' menus) into `qtTexts` and installs it, and makes the windows' font
// the application's, for the boxes and menus Qt makes. `qtTexts` must
// outlive the application's use.
void UseSimplifiedChinese(QTranslator& qtTexts);
