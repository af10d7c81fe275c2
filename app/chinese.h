// What makes every text the windows show simplified Chinese in the form the
// layouts were drawn for, whatever the desktop's locale, font and theme.
//
//   QTranslator qtTexts;
//   UseSimplifiedChinese(qtTexts);   // after the application is made
#pragma once

class QTranslator;

// Loads Qt's own simplified Chinese texts (message box buttons, the edit
// boxes' menus) into `qtTexts` and installs it, and makes the application's
// font 12 pixels in a simplified Chinese face: the controls' sizes are
// fixed in pixels, and a face of another script or a desktop's larger font
// would cut their captions. `qtTexts` must outlive the application's use.
void UseSimplifiedChinese(QTranslator& qtTexts);
