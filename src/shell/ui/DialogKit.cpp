/*
 * Builds named Qt widgets, places dialogs on the screen, feeds a progress bar and assembles the
 * about box from these pieces. The about box shows the usual order: create the named children,
 * translate them, widen the window for its final title, and only then place and run it. Placement
 * depends on that order because it measures the dialog's finished layout. Sizes and memory figures
 * are taken once, when they are asked for, and do not follow later changes.
 */
#include "shell/ui/DialogKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "shell/LangText.h"
#include "shell/ui/LocalizeForm.h"

#ifndef AE_VERSION
#define AE_VERSION "0"
#endif

namespace ae::ui {

QPushButton* NamedButton(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Qt makes push buttons inside a dialog auto-default, and then Enter would press whichever of
    // them has the focus.
    b->setAutoDefault(false);
    return b;
}

QLabel* NamedLabel(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit* NamedEdit(QWidget* parent, const char* name, const char* text) {
    auto* e = new QLineEdit(QString::fromUtf8(text), parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QCheckBox* NamedCheck(QWidget* parent, const char* name, const char* text) {
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QGroupBox* NamedGroup(QWidget* parent, const char* name, const char* text) {
    auto* g = new QGroupBox(QString::fromUtf8(text), parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

QLineEdit* DigitsEdit(QWidget* parent, const char* name, int digits, const char* text) {
    QLineEdit* e = NamedEdit(parent, name, text);
    e->setMaxLength(digits);
    // The validator only restrains typing; the maximum length also cuts a text set by code. The
    // edit is the validator's parent and deletes it. With digits 3 the pattern is \d{0,3}.
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), e));
    // Room for the digits (plus one, so the cursor never hides one) inside the frame.
    QStyleOptionFrame option;
    option.initFrom(e);
    option.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e);
    const int textWidth = e->fontMetrics().horizontalAdvance(QString(digits + 1, QLatin1Char('0')));
    const QSize content(textWidth + 2 * 2 + e->textMargins().left() + e->textMargins().right(),
                        e->sizeHint().height());
    // The style adds its own frame to the content, so the width fits under any style. It is fixed
    // from the current font; a larger font set later would not widen the edit.
    const int width = e->style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, e).width();
    e->setFixedWidth(width);
    return e;
}

// Works on plain rectangles, without any window. Example: a 400 x 300 dialog over an owner centred
// at x 1900, on a screen from 0 to 1919, would end at 2100; moving its right edge to 1919 puts its
// left at 1520. The left and top checks must come last: for a dialog larger than the screen they
// undo the earlier moves, and the excess hangs out at the right and bottom.
QRect PlacedGeometry(QSize dialog, const QRect& owner, const QRect& screen) {
    QRect r(QPoint(0, 0), dialog);
    r.moveCenter(owner.center());
    if (r.right() > screen.right()) r.moveRight(screen.right());
    if (r.bottom() > screen.bottom()) r.moveBottom(screen.bottom());
    if (r.left() < screen.left()) r.moveLeft(screen.left());
    if (r.top() < screen.top()) r.moveTop(screen.top());
    return r;
}

void PlaceDialog(QWidget* dialog, const QWidget* owner) {
    if (!dialog) return;
    // Polishing applies the style's final font and metrics, which the size computed next depends
    // on.
    dialog->ensurePolished();
    // A visible dialog keeps its size, as the user may have changed it.
    if (!dialog->isVisible() && dialog->layout()) dialog->adjustSize();
    const QWidget* window = owner ? owner->window() : nullptr;
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // A hidden or missing owner has no useful position, so the screen area itself takes its place
    // and the dialog is centred there.
    const QRect over = window && window->isVisible() ? window->frameGeometry() : area;
    // Before the first show the dialog has no frame yet: the owner's frame stands for it.
    QSize size = dialog->frameGeometry().size();
    if (!dialog->isVisible() && window && window->isVisible())
        size += window->frameGeometry().size() - window->geometry().size();
    // move() positions the frame's corner, not the client area's, which is why the size passed in
    // includes the frame.
    dialog->move(PlacedGeometry(size, over, area).topLeft());
}

void KeepTitleVisible(QWidget* dialog) {
    // Title bars use a bold font of about this size; icon and buttons take the rest.
    QFont title = dialog->font();
    title.setBold(true);
    const int text = QFontMetrics(title).horizontalAdvance(dialog->windowTitle());
    // A larger minimum already set is kept, so repeated calls can only raise it.
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), text + 150));
}

int ExecPlaced(QDialog& dialog, const QWidget* owner) {
    PlaceDialog(&dialog, owner);
    return dialog.exec();
}

void BarProgress::Report(std::uint64_t done, std::uint64_t total) {
    // Counts beyond the bar's int range are scaled down.
    const std::uint64_t limit = std::numeric_limits<int>::max();
    // The added 1 keeps the scaled total within int. For a total of 5,000,000,000 the scale is 2 +
    // 1 = 3, the maximum 1,666,666,666, and 2,500,000,000 done shows as 833,333,333.
    const std::uint64_t scale = total > limit ? total / limit + 1 : 1;
    const int maximum = total == 0 ? 1 : static_cast<int>(total / scale);
    // A done beyond the total is capped, so the bar stops at full.
    const int value = total == 0 ? 0 : static_cast<int>(std::min(done, total) / scale);
    // Long runs may report far more often than the bar changes; equal values skip the costly
    // repaint.
    if (bar_->maximum() == maximum && bar_->value() == value) return;
    // The range goes first, since setValue ignores a value outside the current range.
    bar_->setRange(0, maximum);
    bar_->setValue(value);
    bar_->repaint();  // the run holds the window thread; paint the bar now
}

QString ProgramVersion() {
    QStringList parts = QString::fromLatin1(AE_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 4) parts << QStringLiteral("0");
    return parts.mid(0, 4).join(QLatin1Char('.'));
}

namespace {

// Values of /proc files such as "VmRSS:   1234 kB", in kB; -1 when absent.
qint64 ProcValueKb(const char* file, const char* name) {
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // The colon is part of the key, so a longer name that merely starts with this one does not
    // match.
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.startsWith(key)) continue;
        bool ok = false;
        // For "VmRSS:   1234 kB" the rest is trimmed to "1234 kB" and its first word gives 1234.
        const qint64 v = line.mid(key.size()).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? v : -1;
    }
    return -1;
}

QString MemoryText(bool systemLoad) {
    if (systemLoad) {
        const qint64 total = ProcValueKb("/proc/meminfo", "MemTotal");
        const qint64 available = ProcValueKb("/proc/meminfo", "MemAvailable");
        // Also keeps a total of zero out of the division below. With 16,000,000 kB in total and
        // 4,000,000 available the load is 75 %.
        if (total <= 0 || available < 0) return QStringLiteral("-");
        return QString::number((total - available) * 100 / total) + QStringLiteral(" %");
    }
    const qint64 rss = ProcValueKb("/proc/self/status", "VmRSS");
    if (rss < 0) return QStringLiteral("-");
    // Adding 512 rounds to the nearest MiB: 1,600 kB gives 2, 1,500 kB gives 1.
    return LangFormatQ("StrMemoryMiB", QString::number((rss + 512) / 1024));
}

}  // namespace

TAboutBox::TAboutBox(const AboutBoxDesc& desc, QWidget* parent) : QDialog(parent) {
    setObjectName(QString::fromLatin1(desc.section));
    setWindowTitle(QString::fromUtf8(desc.caption));
    auto* grid = new QGridLayout;
    int row = 0;
    if (const QIcon icon = QApplication::windowIcon(); !icon.isNull()) {
        auto* picture = new QLabel(this);
        picture->setPixmap(icon.pixmap(32, 32));
        // The icon spans the first two rows of column 0; the texts start in column 1, so they need
        // no change when there is no icon.
        grid->addWidget(picture, row, 0, 2, 1, Qt::AlignTop);
    }
    grid->addWidget(NamedLabel(this, "LabelCopyright", "AE Lumetra"), row++, 1, 1, 2);
    // The program name is a message of the language file, so each program keeps its own.
    const std::string translated = LangText(desc.nameKey);
    // A result that is just the key in brackets counts as untranslated, and the built-in name is
    // shown instead.
    const bool known = LanguageFileLoaded() && translated != "[" + std::string(desc.nameKey) + "]";
    auto* name = new QLabel(known ? QString::fromStdString(translated) : QString::fromUtf8(desc.name), this);
    name->setObjectName(QStringLiteral("ProgramName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    grid->addWidget(name, row++, 1, 1, 2);
    grid->addWidget(NamedLabel(this, "LabelBuild", "Build :"), row, 1);
    auto* build = new QLabel(ProgramVersion(), this);
    build->setObjectName(QStringLiteral("Version"));
    grid->addWidget(build, row++, 2);
    grid->addWidget(NamedLabel(this, "LabelMemory", "Memory Used :"), row, 1);
    auto* memory = new QLabel(MemoryText(desc.systemMemoryLoad), this);
    memory->setObjectName(QStringLiteral("MemoryUsed"));
    grid->addWidget(memory, row++, 2);
    auto* ok = NamedButton(this, "ButtonOK", "OK");
    // NamedButton switched auto-default off, so Enter needs this explicit default.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // Must follow the creation of the named children it translates, and precede the title
    // measurement, as the caption may change too.
    LocalizeForm(this, LocalizeScope::Converter);
    KeepTitleVisible(this);
}

void ShowAboutBox(const AboutBoxDesc& desc, QWidget* owner) {
    // The box can live on the stack because exec() returns only after it is closed.
    TAboutBox box(desc, owner);
    ExecPlaced(box, owner);
}

}  // namespace ae::ui
