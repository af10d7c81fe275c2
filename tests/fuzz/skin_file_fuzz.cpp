// The skin-file reader on any bytes: a skin it accepts is whole (every role
// a real one with a colour defined for it) and its sheet renders with no
// token left.
#include <QRegularExpression>

#include "skin/skin_file.h"
#include "tests/fuzz/contract.h"

namespace {

// Lowercase letters and digits only, and neither sheen nor radius, which the sheet uses as its
// token names.
bool IsColourName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]+$"));
    return pattern.match(name).hasMatch() && name != u"sheen" && name != u"radius";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<SkinFile> skin = ReadSkinFile(bytes);
    // Input the reader refuses ends the run; only accepted skins are checked.
    if (!skin) return 0;
    // Acceptance requires ".SHE 1" and a newline at the very start of the bytes.
    Require(bytes.startsWith(".SHE 1\n"), "a skin starts with its magic and version");
    Require(!skin->style.isEmpty() && skin->radius >= 0, "a skin names its style and a radius of 0 or more");
    for (auto colour = skin->colours.begin(); colour != skin->colours.end(); ++colour)
        Require(IsColourName(colour.key()) && colour.value().isValid(), "a colour is named and valid");
    for (const SkinRoleColour& role : skin->roles) {
        // A role must be a real palette role: within 0 to NColorRoles, and not NoRole.
        Require(role.role >= 0 && role.role < QPalette::NColorRoles && role.role != QPalette::NoRole,
                "a role is one of the palette's");
        Require(!role.group || *role.group == QPalette::Active || *role.group == QPalette::Inactive ||
                    *role.group == QPalette::Disabled,
                "a role's group is one of the three");
        // Every role must refer to a colour name that the colours map defines.
        Require(skin->colours.contains(role.colour), "a role's colour is defined");
    }
    // The sheet is rendered with the fixed arguments 128 and 7; the check only asks that every
    // token was replaced.
    const QString sheet = RenderSkinSheet(skin->sheet, skin->colours, 128, 7);
    // @radius counts only when no letter or digit follows it, so a longer name such as @radius2
    // does not count; @sheen( opens the other token.
    static const QRegularExpression leftover(QStringLiteral("@radius(?![a-z0-9])|@sheen\\("));
    Require(!leftover.match(sheet).hasMatch(), "a rendered sheet holds no token");
    return 0;
}
