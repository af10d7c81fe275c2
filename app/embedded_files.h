// The files the program carries in its constant data: the skin engine and
// its skin, written to drive C at every start, and the banner that the main
// window shows. Each is the bytes of the file as the build made it; they
// live for the whole run and are never copied, changed or released. The
// icon's sizes are in the program's resources instead, which QIcon reads.
//
//   SkinFileImage.substr(0, 4) == ".SHE"
//   BannerImage.substr(1, 3) == "PNG"
#pragma once

#include <QIcon>
#include <QPixmap>

#include <string_view>

// jedata.dll as built with this program.
extern const std::string_view SkinEngineImage;
// The skin "win8".
extern const std::string_view SkinFileImage;
// A PNG picture, 470 x 153, 8-bit RGB.
extern const std::string_view BannerImage;
// The same picture at twice the pixels, 940 x 306.
extern const std::string_view BannerImage2x;

// The picture of one of the PNG images above.
QPixmap PngPixmap(std::string_view png);
// The banner for a screen of `devicePixelRatio` device pixels per logical
// pixel: from 1.5 on the picture at twice the pixels, brought to the
// screen's pixels, shown at the same 470 x 153 (to a pixel's rounding).
QPixmap BannerPixmap(qreal devicePixelRatio);
// The program's icon at each size the desktop's icon theme has.
QIcon ProgramIcon();
