/*
 * Parses a .SHE skin file into a SkinFile and expands its style-sheet template. ReadSkinFile
 * checks the magic line and splits header from template at the first "sheet" line. It then reads
 * each header line into the name, style, radius, colours and roles, and finally walks the template
 * with NextToken, refusing any token it could not fill. RenderSkinSheet walks the same tokens with
 * the same NextToken, taking the colours, gloss opacity and radius from its caller.
 */
#include "skin/skin_file.h"

#include <QMetaEnum>

namespace {

// Only lowercase ASCII letters and digits count; an uppercase letter, '_' or '-' ends a name, so
// "@Face" is plain text.
bool IsNameCharacter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

// Where the run of name characters starting at `from` ends.
qsizetype NameEnd(QStringView text, qsizetype from) {
    while (from < text.size() && IsNameCharacter(text[from])) ++from;
    return from;
}

// True only for a non-empty string made wholly of name characters; used to vet colour names so
// that each of them can be written as an @token.
bool IsName(QStringView name) { return !name.isEmpty() && NameEnd(name, 0) == name.size(); }

// "@name" or "@name(argument)" in the sheet template, from `start` to `end`.
struct SheetToken {
    qsizetype start = 0;
    // One past the token's last character, after the closing parenthesis when an argument was
    // taken; the next search resumes here.
    qsizetype end = 0;
    QString name;
    QString argument;
};

// The first token at or after `from`; an "@" without a name after it is
// plain text, and a name whose "(argument)" is not whole ends before it.
std::optional<SheetToken> NextToken(QStringView sheet, qsizetype from) {
    // Each '@' is tried in turn, so in "@@face" the first is skipped as plain text and the second
    // starts the token.
    for (qsizetype at = sheet.indexOf(u'@', from); at >= 0; at = sheet.indexOf(u'@', at + 1)) {
        const qsizetype nameEnd = NameEnd(sheet, at + 1);
        if (nameEnd == at + 1) continue;
        SheetToken token{at, nameEnd, sheet.sliced(at + 1, nameEnd - at - 1).toString(), {}};
        const bool opens = nameEnd < sheet.size() && sheet[nameEnd] == u'(';
        const qsizetype argumentEnd = opens ? NameEnd(sheet, nameEnd + 1) : 0;
        // An argument needs at least one name character and then ')'. For "@sheen(face" or
        // "@sheen()" the token stays "@sheen" with no argument and ends at the '('.
        if (argumentEnd > nameEnd + 1 && argumentEnd < sheet.size() && sheet[argumentEnd] == u')') {
            token.argument = sheet.sliced(nameEnd + 1, argumentEnd - nameEnd - 1).toString();
            token.end = argumentEnd + 1;
        }
        return token;
    }
    return std::nullopt;
}

std::optional<int> EnumValue(const QMetaEnum& meta, const QString& key) {
    bool found = false;
    // keyToValue matches the enum's declared key names case-sensitively, and found reports whether
    // the key exists.
    const int value = meta.keyToValue(key.toUtf8().constData(), &found);
    return found ? std::optional<int>(value) : std::nullopt;
}

// "Window" or "Disabled:Text".
std::optional<SkinRoleColour> ReadRole(const QString& roleField, const QString& colour) {
    SkinRoleColour entry{std::nullopt, QPalette::NoRole, colour};
    QString roleName = roleField;
    if (const qsizetype colon = roleField.indexOf(u':'); colon >= 0) {
        const auto group = EnumValue(QMetaEnum::fromType<QPalette::ColorGroup>(), roleField.left(colon));
        // Only Active, Disabled and Inactive, or keys with the same values, pass; larger
        // ColorGroup values such as Current or All refuse the line.
        if (!group || *group > QPalette::Inactive) return std::nullopt;
        entry.group = QPalette::ColorGroup(*group);
        roleName = roleField.mid(colon + 1);
    }
    const auto role = EnumValue(QMetaEnum::fromType<QPalette::ColorRole>(), roleName);
    // NoRole and the NColorRoles count are keys of the enum rather than real roles, so both refuse
    // the line.
    if (!role || *role == QPalette::NoRole || *role >= QPalette::NColorRoles) return std::nullopt;
    entry.role = QPalette::ColorRole(*role);
    return entry;
}

bool TokensKnown(const SkinFile& skin) {
    for (auto token = NextToken(skin.sheet, 0); token; token = NextToken(skin.sheet, token->end)) {
        // @sheen needs an argument naming a colour, @radius must have none, and any other token
        // must be a colour name without an argument; a bare "@sheen" fails because no colour name
        // is empty.
        const bool known = token->name == u"sheen"    ? skin.colours.contains(token->argument)
                           : token->name == u"radius" ? token->argument.isEmpty()
                                                      : token->argument.isEmpty() && skin.colours.contains(token->name);
        if (!known) return false;
    }
    return true;
}

// White at `sheen`/255 opacity over the colour.
QColor Glossed(const QColor& colour, int sheen) {
    // Integer division truncates: channel 64 with sheen 128 gives 64 + 191*128/255 = 159. Sheen 0
    // keeps the colour and 255 gives white; the result is opaque.
    auto blend = [sheen](int channel) { return channel + (255 - channel) * sheen / 255; };
    return QColor(blend(colour.red()), blend(colour.green()), blend(colour.blue()));
}

}  // namespace

std::optional<SkinFile> ReadSkinFile(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    // The first "\nsheet\n" splits header from template, so a "sheet" line inside the template is
    // plain text; a file with CRLF line ends fails both this and the magic test.
    const qsizetype sheetLine = text.indexOf(QStringLiteral("\nsheet\n"));
    if (!text.startsWith(QStringLiteral(".SHE 1\n")) || sheetLine < 0) return std::nullopt;

    SkinFile skin;
    // 7 is the length of "\nsheet\n", so the template starts on the line after it.
    skin.sheet = text.mid(sheetLine + 7);
    // mid(1) drops the magic line itself.
    const QStringList lines = text.left(sheetLine).split(u'\n').mid(1);
    for (const QString& line : lines) {
        // Only blanks separate fields; a tab is kept as part of a field.
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.isEmpty() || fields[0].startsWith(u'#')) continue;
        const QString& keyword = fields[0];
        // A second name or style line finds the field already set and falls through to the refusal
        // below; repeated radius lines are not checked, so the last one wins.
        if (keyword == u"name" && fields.size() >= 2 && skin.name.isEmpty()) {
            skin.name = fields.mid(1).join(u' ');
        } else if (keyword == u"style" && fields.size() == 2 && skin.style.isEmpty()) {
            skin.style = fields[1];
        } else if (keyword == u"radius" && fields.size() == 2) {
            bool number = false;
            skin.radius = fields[1].toInt(&number);
            // toInt fails on anything but a plain integer, so "2px" refuses the file, as does a
            // negative radius.
            if (!number || skin.radius < 0) return std::nullopt;
        } else if (keyword == u"colour" && fields.size() == 3 && IsName(fields[1]) && fields[1] != u"sheen" &&
                   fields[1] != u"radius" && !skin.colours.contains(fields[1])) {
            const QColor colour = QColor::fromString(fields[2]);
            // The '#' test keeps out colour names such as "red", which QColor::fromString also
            // accepts.
            if (!colour.isValid() || !fields[2].startsWith(u'#')) return std::nullopt;
            skin.colours.insert(fields[1], colour);
        } else if (keyword == u"role" && fields.size() == 3 && skin.colours.contains(fields[2])) {
            const auto role = ReadRole(fields[1], fields[2]);
            if (!role) return std::nullopt;
            skin.roles.push_back(*role);
        } else {
            return std::nullopt;
        }
    }
    // Tokens are checked only once every colour is read, since the template may use any name from
    // the header.
    if (skin.style.isEmpty() || !TokensKnown(skin)) return std::nullopt;
    return skin;
}

QString RenderSkinSheet(const QString& sheet, const QMap<QString, QColor>& colours, int sheen, int radius) {
    QString rendered;
    qsizetype copied = 0;
    // Tokens are found exactly as TokensKnown finds them, so each token of a template accepted by
    // ReadSkinFile is replaced. Text between and after tokens is copied unchanged, including an
    // '@' with no name after it.
    for (auto token = NextToken(sheet, 0); token; token = NextToken(sheet, token->end)) {
        rendered += QStringView(sheet).mid(copied, token->start - copied);
        if (token->name == u"sheen")
            rendered += Glossed(colours.value(token->argument), sheen).name();
        else if (token->name == u"radius")
            rendered += QStringLiteral("%1px").arg(radius);
        else
            rendered += colours.value(token->name).name();
        copied = token->end;
    }
    rendered += QStringView(sheet).mid(copied);
    return rendered;
}
