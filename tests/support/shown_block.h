// The information block as the information box shows it for four values:
// the separators of 73 "=", the labels, and the line breaks as "\n".
//
//   ShownBlock({}, {}, {}, {})   // the block of a failed parse
#pragma once

#include <QString>

inline QString ShownBlock(const QString& name, const QString& duration, const QString& cover, const QString& link) {
    const QString separator(73, u'=');
    return separator + QStringLiteral(u"\n\n声音名称：") + name + QStringLiteral(u"\n\n声音时长：") + duration +
           QStringLiteral(u"\n\n声音封面：") + cover + QStringLiteral(u"\n\nEcho链接：") + link +
           QStringLiteral(u"\n\n") + separator + QStringLiteral(u"\n");
}
