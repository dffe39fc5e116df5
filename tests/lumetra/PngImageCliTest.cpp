// PNG files of painted pages: read back, every pixel is the image's, with a colour table up to
// 256 colours and at 32 bits beyond; and a page written by lumetra render is the page painted.
#include <QTest>

#include <functional>
#include <set>

#include "LumetraRun.h"
#include "PngImage.h"
#include "TempDir.h"
#include "plots/TLMPageControl.h"
#include "shell/AOptions.h"
#include "shell/AProtocol.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

using namespace ae;

namespace {

// Distinct colours for i = 0 .. 299.
QRgb Colour(int i) { return qRgb(i % 256, 255 - i / 2, (i * 37 + i / 256) & 255); }

// Writes the colour values straight into the 32-bit scan lines, so the top byte stays as the
// callback gave it; the row on alpha bits depends on this.
QImage Painted(int width, int height, const std::function<QRgb(int x, int y)>& colour) {
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = colour(x, y);
    }
    return img;
}

// Counts through pixel(), which reports RGB32 pixels as opaque and looks indexed ones up in their
// colour table, so the count is the same for either storage.
int DistinctColours(const QImage& img) {
    std::set<QRgb> seen;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) seen.insert(img.pixel(x, y));
    return static_cast<int>(seen.size());
}

// The first pixel that differs, or an empty text.
QString FirstDifference(const QImage& expected, const QImage& actual) {
    // Comparing sizes first keeps pixel() within both images. It also catches data that did not
    // decode, since a null image has size 0x0.
    if (actual.size() != expected.size()) return QStringLiteral("size %1x%2").arg(actual.width()).arg(actual.height());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel %1,%2: %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y), 8, 16)
                    .arg(expected.pixel(x, y), 8, 16);
    return {};
}

// Naming the format rules out detection of another one; undecodable data gives a null image.
QImage Decoded(const std::string& png) {
    return QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
}

}  // namespace

class PngImageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        SetLanguageFile(kLangFileEnglish);
        SetPerfLogEcho(false);
    }

    // Each row pairs an image with whether its file must carry a colour table, which holds up to
    // 256 colours.
    void readsBackAsPainted_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("palette");
        QTest::newRow("few colours, odd width") << Painted(37, 9, [](int x, int y) {
            return x < 11 ? Colour(0) : (x + y) % 3 == 0 ? Colour(1) : Colour(2);
        }) << true;
        QTest::newRow("narrower than a run of four") << Painted(3, 7, [](int x, int y) { return Colour(x * y % 5); })
                                                     << true;
        QTest::newRow("one pixel") << Painted(1, 1, [](int, int) { return Colour(7); }) << true;
        // The unused alpha byte of 32-bit RGB pixels does not make a colour of its own.
        QTest::newRow("alpha bits ignored") << Painted(21, 4, [](int x, int y) {
            // The shifted value changes from pixel to pixel, yet only two colours count, because
            // the top byte is no part of an RGB32 colour.
            return (Colour(x % 2) & 0x00FFFFFFu) | (static_cast<QRgb>(x * 13 + y) << 24);
        }) << true;
        // 7 is odd, so multiplying by it modulo 256 only reorders the indices: the first 256 of
        // the 272 pixels already show all 256 colours.
        QTest::newRow("256 colours") << Painted(17, 16, [](int x, int y) { return Colour((y * 17 + x) * 7 % 256); })
                                     << true;
        // The 266 pixels run through indices 0 to 256, one colour more than a table can hold.
        QTest::newRow("257 colours") << Painted(19, 14, [](int x, int y) { return Colour((y * 19 + x) % 257); })
                                     << false;
        // Tall enough for several bands, each meeting colours of the bands before it and new
        // ones in another order.
        QTest::newRow("colours first met in later bands") << Painted(1001, 301, [](int x, int y) {
            if (x % 7 != 0) return Colour(0);
            // Indices run from 2 to 256, which with Colour(0) makes exactly 256 colours. Row 0
            // shows 256 down to 114; from row 40 on the range moves to 233 down to 91, so 23
            // colours are new and the others are met again.
            return Colour(1 + (255 - (x / 7 + y / 40 * 23) % 255));
        }) << true;
        QTest::newRow("narrow and tall") << Painted(5, 30000, [](int x, int y) {
            // The upper half uses indices 0 to 2 and the lower half 3 to 9, so no colour of the
            // second half was seen before row 15000.
            return Colour(y < 15000 ? (x + y) % 3 : 9 - (x + y) % 7);
        }) << true;
        QTest::newRow("257th colour in the last row") << Painted(1001, 301, [](int x, int y) {
            // Row 0 alone already shows 256 colours, so the table is full until the very last
            // pixel forces 32 bits.
            if (y == 300 && x == 1000) return Colour(256);
            return Colour((x + y) % 256);
        }) << false;
    }
    void readsBackAsPainted() {
        QFETCH(QImage, image);
        QFETCH(bool, palette);
        const QImage back = Decoded(cli::EncodePng(image));
        QCOMPARE(back.format() == QImage::Format_Indexed8, palette);
        // The table must hold each colour once with no spare entries, for example 3 for the first
        // data row.
        if (palette) QCOMPARE(back.colorCount(), DistinctColours(image));
        QCOMPARE(FirstDifference(image, back), QString());
    }

    // A page of plots with antialiased text, drawn by the command and here.
    void renderWritesThePagePainted() {
        test::TempDir dir;
        const std::string data = dir.File("hits.dta"), png = dir.File("page.png");
        test::CliRun r = test::Lumetra({"synth", "--format", "disp", "--hits", "4000", "--seed", "11", data});
        QVERIFY2(r.status == 0, r.err.c_str());
        r = test::Lumetra({"render", data, "--png", png, "--size", "801x451"});
        QVERIFY2(r.status == 0, r.err.c_str());

        ScriptedPrompt prompt;
        AAnalysisDoc doc(prompt);
        AOptions& options = doc.Options();
        // The pixel comparison below holds only if these options, set before the pages are built
        // and the data is opened, lead to the same page as the command's.
        options.colorScheme = 3;
        options.viewType = 1;
        options.startUpGraph = 0;
        TLMPageControl pages(nullptr, doc);
        QVERIFY(doc.Open(data));
        std::string error;
        // The size has to equal the one passed to the command, or the comparison ends at the size.
        const QImage painted = pages.Pages().at(0)->Render(801, 451, &error);
        QVERIFY2(error.empty(), error.c_str());
        // Guards against two blank pages comparing equal.
        QVERIFY(DistinctColours(painted) > 20);

        const QImage written(QString::fromStdString(png));
        QCOMPARE(written.format(), QImage::Format_Indexed8);
        QCOMPARE(FirstDifference(painted, written), QString());
        // Encoding the same page in this process checks the encoder apart from the command's own
        // painting.
        QCOMPARE(FirstDifference(painted, Decoded(cli::EncodePng(painted))), QString());
    }
};

// The class with Q_OBJECT sits in a .cpp file, so its generated moc code has to be included after
// it.
QTEST_MAIN(PngImageTest)
#include "PngImageCliTest.moc"
