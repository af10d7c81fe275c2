// The banner at each screen's device pixel ratio, and the program's icon as
// start-up gives it to every window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <cstdlib>

#include "app/embedded_files.h"
#include "tests/support/window_test_main.h"

namespace {

TEST(BannerPixmapTest, TakesThePictureNearestTheScreensPixelsAtTheSameSize) {
    const struct {
        qreal screenRatio;
        std::string_view png;
        qreal pixmapRatio;
    } cases[] = {{1, BannerImage, 1}, {1.25, BannerImage, 1}, {2, BannerImage2x, 2}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.screenRatio);
        const QPixmap banner = BannerPixmap(row.screenRatio);
        EXPECT_EQ(banner.devicePixelRatio(), row.pixmapRatio);
        EXPECT_EQ(banner.deviceIndependentSize(), QSizeF(470, 153));
        EXPECT_EQ(banner.toImage(), PngPixmap(row.png).toImage());
    }
}

// Between, one picture pixel to each screen pixel, so that painting does
// not scale it again.
TEST(BannerPixmapTest, AtOneAndAHalfHasOnePixelForEachScreenPixel) {
    const QPixmap banner = BannerPixmap(1.5);
    EXPECT_EQ(banner.devicePixelRatio(), 1.5);
    EXPECT_EQ(banner.size(), QSize(705, 230));
}

// Each 2 x 2 block of the double picture, averaged, is the plain picture's
// pixel: a double picture drawn even half a plain pixel off misses by far more.
TEST(BannerPixmapTest, DoublePictureIsThePlainOneAtTwiceThePixels) {
    const QImage plain = PngPixmap(BannerImage).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage twice = PngPixmap(BannerImage2x).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(twice.size(), plain.size() * 2);
    long difference = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb block[] = {twice.pixel(2 * x, 2 * y), twice.pixel(2 * x + 1, 2 * y),
                                  twice.pixel(2 * x, 2 * y + 1), twice.pixel(2 * x + 1, 2 * y + 1)};
            // Red, green and blue, each a byte of the pixel.
            for (const int shift : {16, 8, 0}) {
                int sum = 0;
                for (const QRgb pixel : block) sum += int(pixel >> shift & 0xff);
                difference += std::abs(sum - 4 * int(plain.pixel(x, y) >> shift & 0xff));
            }
        }
    }
    // In quarters of a channel step: less than one step on average.
    EXPECT_LT(double(difference) / (4.0 * 3 * plain.width() * plain.height()), 1.0);
}

TEST(ProgramIconTest, WindowsCarryTheIconAtEveryThemeSize) {
    QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    std::ranges::sort(sizes, {}, &QSize::width);
    EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv, false); }
