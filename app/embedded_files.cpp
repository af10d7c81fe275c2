// Each file is included by the assembler (.incbin) from the path the build
// passes in, between a start and an end symbol.
#include "app/embedded_files.h"

#include <QDir>

using namespace Qt::StringLiterals;

// The assembler lines read best one to a line.
// clang-format off
#define VARNOKE_EMBED(symbol, path)                                       \
    asm(".section .rodata\n"                                              \
        ".balign 16\n"                                                    \
        ".hidden " #symbol "Start, " #symbol "End\n"                      \
        ".globl " #symbol "Start, " #symbol "End\n" #symbol "Start:\n"     \
        ".incbin \"" path "\"\n" #symbol "End:\n"                         \
        ".previous\n");                                                   \
    extern "C" const char symbol##Start[];                                \
    extern "C" const char symbol##End[];                                  \
    const std::string_view symbol(symbol##Start, size_t(symbol##End - symbol##Start))
// clang-format on

VARNOKE_EMBED(SkinEngineImage, VARNOKE_SKIN_ENGINE_FILE);
VARNOKE_EMBED(SkinFileImage, VARNOKE_SKIN_FILE);
VARNOKE_EMBED(BannerImage, VARNOKE_BANNER_FILE);
VARNOKE_EMBED(BannerImage2x, VARNOKE_BANNER_2X_FILE);

QPixmap PngPixmap(std::string_view png) {
    QPixmap pixmap;
    pixmap.loadFromData(reinterpret_cast<const uchar*>(png.data()), uint(png.size()), "PNG");
    return pixmap;
}

QPixmap BannerPixmap(qreal devicePixelRatio) {
    // Below 1.5 the plain picture is the nearer one to the screen's pixels.
    if (devicePixelRatio < 1.5) return PngPixmap(BannerImage);
    QPixmap pixmap = PngPixmap(BannerImage2x);
    // At other ratios than 2 the double picture is brought to the screen's
    // pixels once, smoothly: painting would scale it without smoothing.
    if (devicePixelRatio != 2)
        pixmap = pixmap.scaled(qRound(470 * devicePixelRatio), qRound(153 * devicePixelRatio), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon ProgramIcon() {
    // A static library's resources are registered only on request.
    Q_INIT_RESOURCE(icons);
    QIcon icon;
    for (const QString& name : QDir(u":/icons"_s).entryList()) icon.addFile(u":/icons/"_s + name);
    return icon;
}
