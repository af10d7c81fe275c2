/*
 * Checks a JSON line the command line prints: well-formed UTF-8, no terminal control but DEL, and
 * one object with exactly the members given. Values are compared with their ValidUtf8 form, so
 * ill-formed input is expected back with its replacements.
 */
#include "tests/fuzz/json_check.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <string>

#include "tests/fuzz/contract.h"
#include "text/utf8.h"

void RequireJsonLine(std::string_view line, const std::vector<std::pair<std::string_view, std::string_view>>& members) {
    Require(ValidUtf8(line) == line, "a JSON line is well-formed UTF-8");
    ForEachCharacter(line, [](char32_t c, std::string_view) {
        // DEL is allowed because JSON requires escapes only for U+0000 to U+001F.
        Require(!IsTerminalControl(c) || c == 0x7F, "a JSON line holds no terminal control but DEL");
    });
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(line.data(), qsizetype(line.size())), &error);
    Require(error.error == QJsonParseError::NoError && document.isObject(), "a JSON line parses as an object");
    const QJsonObject object = document.object();
    Require(object.size() == qsizetype(members.size()), "a JSON line holds its members and no others");
    for (const auto& [name, value] : members) {
        const QJsonValue read = object.value(QString::fromUtf8(name.data(), qsizetype(name.size())));
        Require(read.isString() && read.toString().toStdString() == ValidUtf8(value),
                "a JSON member reads back as its value");
    }
}
