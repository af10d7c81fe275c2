/*
 * Translates messages through one process-wide Qt translator in the context "varnoke", falling
 * back to the English source when nothing is loaded or the source has no translation.
 * ChooseMessageLanguage has to run before the Say calls for them to come out in Chinese; Say
 * substitutes UTF-8 arguments through QString::arg.
 */
#include "cli/messages.h"

#include <QString>
#include <QTranslator>
#include <cstdlib>

namespace {

QTranslator& Translator() {
    // A function-local static, created on first use and shared by every call.
    static QTranslator translator;
    return translator;
}

QString Translated(const char* source) {
    const QString translation = Translator().translate("varnoke", source);
    return translation.isEmpty() ? QString::fromUtf8(source) : translation;
}

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

bool ChineseMessagesWanted() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set and not empty decides, even when it is not Chinese:
        // LC_ALL=C with LANG=zh_CN gives English.
        if (value != nullptr && *value != 0) return std::string_view(value).starts_with("zh");
    }
    return false;
}

void ChooseMessageLanguage() {
    // A failed load leaves the translator empty, so every message stays English.
    if (ChineseMessagesWanted()) (void)Translator().load(":/i18n/varnoke_zh_CN.qm");
}

std::string Say(const char* source) { return Translated(source).toStdString(); }

std::string Say(const char* source, std::string_view first) {
    return Translated(source).arg(FromUtf8(first)).toStdString();
}

std::string Say(const char* source, std::string_view first, std::string_view second) {
    return Translated(source).arg(FromUtf8(first), FromUtf8(second)).toStdString();
}
