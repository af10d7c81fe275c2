// The command line's messages in the user's language: simplified Chinese
// when the locale that governs messages names Chinese, English otherwise.
//
// Sources are English; the translations come from the program's own Qt
// translation file, built into the program. Mark each source with
// QT_TRANSLATE_NOOP("varnoke", ...) so that lupdate finds it.
//
//   Say(QT_TRANSLATE_NOOP("varnoke", "HTTP status %1"), "404")   // "HTTP status 404" or "HTTP 状态 404"
#pragma once

#include <QtGlobal>
#include <string>
#include <string_view>

// True when messages are to be Chinese: the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty starts with "zh" (the order in which the C
// library reads them).
bool ChineseMessagesWanted();

// Loads the translation when ChineseMessagesWanted(); until then, and
// otherwise, every message is its English source.
void ChooseMessageLanguage();

// The message in the chosen language, UTF-8, with %1 and %2 replaced by the
// arguments in one pass (an argument's own "%2" stays as it is).
std::string Say(const char* source);
std::string Say(const char* source, std::string_view first);
std::string Say(const char* source, std::string_view first, std::string_view second);
