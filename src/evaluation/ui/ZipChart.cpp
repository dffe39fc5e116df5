/*
 * Turns the channel statistics of a test into a log-log scatter plot with boundary lines, ticks
 * and a legend. PaintZipChart takes one plot rectangle from ZipPlotRect, and ZipX and ZipY map
 * ticks, boundary lines and points through it, so that they stay aligned when the area changes
 * size. ZipPoints picks the channels and their positions, and DrawMarker draws the ZipMarker
 * outline around a box centred on the point. Painting runs from back to front: background, frame,
 * axes, boundary lines, points, legend.
 */
#include "evaluation/ui/ZipChart.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "diagrams/PlotColors.h"
#include "evaluation/ATestStat.h"
#include "shell/LangText.h"

namespace ae {
namespace {

QColor Rgb(std::uint32_t c) { return QColor::fromRgb(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF); }

// Aqua, green, blue, purple and yellow colour both a boundary line and the points of a zone, so a
// change here shifts both.
constexpr std::uint32_t kAqua = 0x00FFFF, kGreen = 0x008000, kBlue = 0x0000FF, kPurple = 0x800080,
                        kYellow = 0xFFFF00, kRed = 0xFF0000, kWhite = 0xFFFFFF;

struct Boundary {
    std::uint32_t color;
    std::vector<std::pair<double, double>> points;  // (historic index, severity)
};
// Built on the first call and shared afterwards. Two points with the same index make a vertical
// step: the green line runs at severity 50 from index 1 to 2, then drops to 25.
const std::vector<Boundary>& Boundaries() {
    static const std::vector<Boundary> lines{
        {kAqua, {{1, 25}, {10, 25}}},
        {kGreen, {{1, 50}, {2, 50}, {2, 25}}},
        {kBlue, {{1, 71}, {2, 71}, {2.6, 50}, {2.6, 25}}},
        {kPurple, {{1, 190}, {2, 190}, {2, 150}, {3.1, 71}, {10, 71}}},
        {kYellow, {{1, 600}, {2.6, 600}, {2.6, 190}, {10, 190}}},
    };
    return lines;
}

QFont LabelFont() {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(8);
    return f;
}

// The box of the text "00" centred on (x, y).
QRect MarkerBox(const QFontMetrics& fm, int x, int y) {
    // Sized from the font and not from the channel number, so that channels 5 and 12 get markers
    // of equal size.
    const int w = fm.horizontalAdvance(QStringLiteral("00")) + 4;
    const int h = fm.height();
    return {x - w / 2, y - h / 2, w, h};
}

void DrawMarker(QPainter& p, int slot, const QRect& box, const QColor& color, const QString& text) {
    p.setPen(color);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(ZipMarker(slot, box));
    p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

ZipRect ZipPlotRect(int width, int height) {
    // An area of 900 × 600 gives cx = 300 and cy = 300, hence left 120, right 480, top 60 and
    // bottom 510. The plot sits left of the middle, which leaves room for the legend on the right.
    const int cx = width / 3, cy = height / 2;
    return {static_cast<int>(cx - 0.2 * width), static_cast<int>(cy - 0.4 * height),
            static_cast<int>(cx + 0.2 * width), static_cast<int>(cy + 0.35 * height)};
}

int ZipX(const ZipRect& r, double hist) {
    // NaN is caught before the clamp, which would pass it on into the conversion to int. With left
    // 120 and right 480, an index of 2 gives 120 + 0.301 · 360, truncated to 228.
    const double x = std::isnan(hist) ? 1.0 : std::clamp(hist, 1.0, 10.0);
    return r.left + static_cast<int>(std::log10(x) * (r.right - r.left));
}

int ZipY(const ZipRect& r, double sev) {
    // Two decades share the height, hence the − 1 and the division by 2 below. With top 60 and
    // bottom 510, a severity of 100 lies halfway, at 285. NaN goes to the lower edge.
    const double y = std::isnan(sev) ? 10.0 : std::clamp(sev, 10.0, 1000.0);
    return r.bottom - static_cast<int>((std::log10(y) - 1.0) * (r.bottom - r.top) / 2.0);
}

std::uint32_t ZipZoneColor(int zone) {
    switch (zone) {
        case 0: return kGreen;
        case 1: return kBlue;
        case 2: return kPurple;
        case 3: return kYellow;
        case 4: return kRed;
        case kZoneMinor: return kAqua;
        default: return kWhite;
    }
}

std::vector<ZipPoint> ZipPoints(const ATestStat& stat) {
    std::vector<ZipPoint> points;
    // Slots are the outer loop, so where markers overlap, those of a later set are painted over
    // those of an earlier one.
    for (int slot = 0; slot < kFrameSlots; ++slot) {
        for (int ch = 1; ch <= kMaxChannel; ++ch) {
            const AChanStat* c = stat.Chan(slot, ch);
            if (!c) continue;
            // With too few events the stored maxima and zone are not read at all; the point is
            // pinned to the lower left corner.
            if (c->monpac.events < kMonpacMinEvents)
                points.push_back({slot, ch, 1.0, 10.0, kZoneMinor});
            else
                points.push_back({slot, ch, c->monpac.hist.Maximum(), c->monpac.severity.Maximum(), c->monpac.zone});
        }
    }
    return points;
}

QPolygon ZipMarker(int slot, const QRect& box) {
    const int l = box.left() - 2, t = box.top() - 2, r = box.right() + 2, b = box.bottom() + 2;
    const int cx = (l + r) / 2, cy = (t + b) / 2;
    const int hw = (r - l) / 2, hh = (b - t) / 2;
    // The mask keeps the shape number in 0..7, and 7 falls to the default case.
    switch (slot & 7) {
        case 0: return QPolygon(QRect(QPoint(l, t), QPoint(r, b)), true);
        case 1: {  // ellipse through the box's corners
            QPolygon e;
            for (int i = 0; i < 32; ++i) {
                const double a = 2 * std::numbers::pi * i / 32;
                // 1.42 is just above the square root of 2: at 45 degrees the point lies 1.42 ·
                // 0.707 ≈ 1.004 half widths and half heights out, which is the corner.
                e << QPoint(cx + static_cast<int>(std::lround(hw * 1.42 * std::cos(a))),
                            cy + static_cast<int>(std::lround(hh * 1.42 * std::sin(a))));
            }
            return e;
        }
        // The tips stand half a box outside the edges, so the corners of the widened box fall on
        // the middles of the diamond's sides.
        case 2: return QPolygon({QPoint(cx, t - hh), QPoint(r + hw, cy), QPoint(cx, b + hh), QPoint(l - hw, cy)});
        case 3: {
            const int q = hw / 2 + 2;
            return QPolygon({QPoint(l - q, cy), QPoint(l, t - 2), QPoint(r, t - 2), QPoint(r + q, cy),
                             QPoint(r, b + 2), QPoint(l, b + 2)});
        }
        case 4: return QPolygon({QPoint(cx, t - hh - 2), QPoint(r + hw / 2 + 2, b), QPoint(l - hw / 2 - 2, b)});
        case 5: return QPolygon({QPoint(l - hw, cy), QPoint(r, t - hh / 2 - 2), QPoint(r, b + hh / 2 + 2)});
        case 6: return QPolygon({QPoint(r + hw, cy), QPoint(l, b + hh / 2 + 2), QPoint(l, t - hh / 2 - 2)});
        default: return QPolygon({QPoint(cx, b + hh + 2), QPoint(l - hw / 2 - 2, t), QPoint(r + hw / 2 + 2, t)});
    }
}

// Sets the painter's font, pen and brush without saving them, so a caller that goes on drawing has
// to set its own.
void PaintZipChart(QPainter& p, QSize size, int scheme, const ATestStat* stat) {
    const QColor text = Rgb(SchemeColor(scheme, kClrText));
    p.fillRect(QRect(QPoint(0, 0), size), Rgb(SchemeColor(scheme, kClrBackground)));
    const ZipRect r = ZipPlotRect(size.width(), size.height());
    p.setPen(Rgb(SchemeColor(scheme, kClrBorder)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(r.left - 3, r.top - 3), QPoint(r.right + 3, r.bottom + 3)));

    p.setFont(LabelFont());
    const QFontMetrics fm(p.font());
    p.setPen(text);
    // Severity ticks: long at 10, 100, 1000; short at 2..9 × 10 and × 100.
    for (int decade : {10, 100}) {
        for (int m = 1; m <= 10; ++m) {
            // 100 was already drawn as 10 · 10 in the first pass.
            if (decade == 100 && m == 1) continue;
            const int y = ZipY(r, decade * m);
            const bool major = m == 1 || m == 10;
            p.drawLine(r.left - 3 - (major ? 5 : 3), y, r.left - 3, y);
            if (major) {
                const QString label = QString::number(decade * m);
                const QRect box(0, y - fm.height() / 2, r.left - 10, fm.height());
                p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, label);
            }
        }
    }
    // Historic index ticks: long at 1 and 10, short at 2..9; labels 1..10.
    for (int m = 1; m <= 10; ++m) {
        const int x = ZipX(r, m);
        const bool major = m == 1 || m == 10;
        p.drawLine(x, r.bottom + 3, x, r.bottom + 3 + (major ? 5 : 3));
        const QString label = QString::number(m);
        p.drawText(QRect(x - 20, r.bottom + 10, 40, fm.height()), Qt::AlignHCenter | Qt::AlignTop, label);
    }
    const QString xTitle = QString::fromStdString(LangText("StrZipHistoricIndex"));
    p.drawText(QRect(r.left, r.bottom + 25, r.right - r.left, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
               xTitle);
    const QString yTitle = QString::fromStdString(LangText("StrZipSeverity"));
    // The box reaches from the left edge of the area to the right edge of the plot, so a long
    // title can grow to the left.
    p.drawText(QRect(0, r.top - 20 - fm.height(), r.right, fm.height()), Qt::AlignRight | Qt::AlignTop, yTitle);

    for (const auto& line : Boundaries()) {
        p.setPen(Rgb(line.color));
        QPolygon poly;
        // The segments are straight in pixels, that is on the logarithmic axes, not in the plain
        // values.
        for (const auto& [h, s] : line.points) poly << QPoint(ZipX(r, h), ZipY(r, s));
        p.drawPolyline(poly);
    }

    if (stat) {
        for (const ZipPoint& pt : ZipPoints(*stat)) {
            const int x = ZipX(r, pt.hist), y = ZipY(r, pt.sev);
            const QColor c = Rgb(ZipZoneColor(pt.zone));
            DrawMarker(p, pt.slot, MarkerBox(fm, x, y), c, QString::number(pt.channel));
            // A 3 × 3 square shows the exact position, drawn after the channel number so that the
            // digits do not hide it.
            p.fillRect(QRect(x - 1, y - 1, 3, 3), c);
        }
    }

    // Legend: slots 0..3 in the first column, 4..7 in the second.
    const QString setText = QString::fromStdString(LangText("StrZipSet"));
    for (int slot = 0; slot < kFrameSlots; ++slot) {
        // Slot 5, for example, lands in the second column (5 / 4 = 1) and second row (5 % 4 = 1).
        const int x = r.right + 50 + (slot / 4) * 120;
        const int y = r.top + (slot % 4) * 25;
        const QRect box = MarkerBox(fm, x + 14, y + fm.height() / 2);
        DrawMarker(p, slot, box, text, QStringLiteral("22"));
        p.setPen(text);
        p.drawText(QPoint(x + 46, y + fm.ascent()), setText + QString::number(slot + 1));
    }
}

}  // namespace ae
