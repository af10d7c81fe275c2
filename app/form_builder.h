// Builds a window from a Qt Designer form, the format of the stored window
// descriptions, without Qt's form loader and the libraries it brings.
//
// What the program's forms use is understood: nested widgets of the classes
// QWidget, QLabel, QLineEdit, QPushButton and QPlainTextEdit, each with its
// object name; properties holding a string, bool, number, rect, enum, set of
// flags or palette (colour roles of solid brushes per colour group); and the
// tab order. Anything else in a form (an unknown widget class or property, a
// layout, a property value of another kind) makes the build fail rather than
// give a window other than the one described.
//
//   QWidget* window = BuildForm(formBytes);   // null when it cannot be built
#pragma once

#include <QByteArray>

class QWidget;

// A new hidden top-level widget with its children, owned by the caller; its
// size is the form's geometry. Null when the form is malformed or holds
// something not understood.
QWidget* BuildForm(const QByteArray& form);
