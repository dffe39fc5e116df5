/*
 * Shows the hit statistics in a modal dialog with five text pages and a chart. The constructor
 * builds the widgets and then calls Compute once, which takes records, setup and selection from
 * the document, runs ComputeStatistics and writes each table through PageTable into its view. The
 * dialog owns the statistic in stat_ and the chart only borrows it, so stat_ must not be replaced
 * while the chart still points to it.
 */
#include "evaluation/ui/TFDataStatistic.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <sstream>

#include "analysis/AAnalysisDoc.h"
#include "datafiles/AWDiskFile.h"
#include "evaluation/ATestStat.h"
#include "evaluation/ui/ZipChart.h"
#include "selection/EventScan.h"
#include "shell/LangText.h"
#include "shell/UserPrompt.h"
#include "shell/ui/DialogKit.h"
#include "shell/ui/LocalizeForm.h"

namespace ae::ui {
namespace {

// Tab stops are given in twips, 1440 to the inch: 1000 twips at 96 dpi are about 67 pixels.
// Wrapping is off because a broken row would lose its columns.
QTextEdit* TableView(QWidget* parent, const char* name, int tabTwips) {
    auto* v = new QTextEdit(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setReadOnly(true);
    v->setLineWrapMode(QTextEdit::NoWrap);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->setAcceptRichText(false);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPixelSize(12);
    v->setFont(f);
    v->setTextColor(Qt::black);
    v->setTabStopDistance(tabTwips / 1440.0 * v->logicalDpiX());
    return v;
}

}  // namespace

// The limit counts bytes and can fall inside a row. The added line break then keeps the notice on
// a line of its own; a table of exactly the limit passes whole.
std::string PageTable(const std::string& table) {
    if (table.size() <= kStatTableBuffer) return table;
    std::string cut = table.substr(0, kStatTableBuffer);
    if (cut.back() != '\n') cut += '\n';
    return cut + LangText("StrTableCut") + '\n';
}

void TZipChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintZipChart(p, size(), scheme_, stat_);
}

TFDataStatistic::TFDataStatistic(AAnalysisDoc& doc, UserPrompt& prompt, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FDataStatistic"));
    setWindowTitle(QStringLiteral("Statistic"));
    setModal(true);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    struct PageLayout {
        const char* sheet;
        const char* view;
        const char* caption;
        int tabTwips;
    };
    // The rows must follow the order of the Page constants, because views_ is filled by position
    // here but addressed by those constants in Compute.
    const PageLayout pages[kPageCount] = {{"AmpSheet", "AmpRichEdit", "Amplitude Distr.", 1000},
                                          {"StatSheet", "StatRichEdit", "Statistic Distr.", 1000},
                                          {"LocDynSheet", "LocDynRichEdit", "Local/Dynamic", 1000},
                                          {"HoldsSheet", "HoldsRichEdit", " Pressure holds", 700},
                                          {"MonpacSheet", "MonpacRichEdit", "   MONPAC+   ", 1000}};
    for (int i = 0; i < kPageCount; ++i) {
        auto* sheet = new QWidget(pages_);
        sheet->setObjectName(QString::fromLatin1(pages[i].sheet));
        auto* l = new QVBoxLayout(sheet);
        l->setContentsMargins(0, 0, 0, 0);
        views_[static_cast<std::size_t>(i)] = TableView(sheet, pages[i].view, pages[i].tabTwips);
        l->addWidget(views_[static_cast<std::size_t>(i)]);
        pages_->addTab(sheet, QString::fromLatin1(pages[i].caption));
    }
    // Added after the text pages, so that their tab indexes stay equal to their places in views_.
    chart_ = new TZipChartView(doc.Options().colorScheme, pages_);
    chart_->setObjectName(QStringLiteral("ZipSheet"));
    pages_->addTab(chart_, QStringLiteral("ZIP"));
    // A page the form keeps but never shows.
    auto* hidden = new QWidget(pages_);
    hidden->setObjectName(QStringLiteral("HiddenZipSheet"));
    const int h = pages_->addTab(hidden, QStringLiteral("        ZIP         "));
    pages_->setTabEnabled(h, false);
    pages_->setTabVisible(h, false);
    pages_->setCurrentIndex(kAmplitude);

    auto* ok = NamedButton(this, "ButtonOK", "OK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);
    LocalizeForm(this);
    // Comes last because it fills the views and the chart made above. A warning from it appears
    // before the dialog is shown.
    Compute(doc, prompt);
}

// Deleting stat_ needs the full ATestStat type, which is included here.
TFDataStatistic::~TFDataStatistic() = default;

void TFDataStatistic::Compute(AAnalysisDoc& doc, UserPrompt& prompt) {
    const std::uint8_t frames = doc.Selection().ExistingFramesMask();
    // Without records or frames the pages stay empty, no message appears and the chart is given no
    // statistic.
    if (!doc.HasRecords() || frames == 0) return;
    const SelectionView view = doc.View();
    stat_ = std::make_unique<ATestStat>(doc.Setup(), view.checkedChannels);
    try {
        ComputeStatistics(*stat_, doc.DataSet().Records(), frames, view.eventView);
    } catch (const ELMData& e) {
        // Hits out of time order met by the event scan: the window stays empty.
        prompt.Message(LangText("StrWarning"), TimeOrderMessage(e), PromptIcon::Warning);
        // Drops the sets already created; no table has been written yet, so no page shows partial
        // figures.
        stat_.reset();
        return;
    } catch (const std::exception& e) {
        prompt.Message(LangText("StrWarning"), e.what(), PromptIcon::Warning);
        views_[kAmplitude]->clear();
        stat_.reset();
        return;
    }
    // Each table through the buffer, in this order; the MONPAC+ table sets the chart's zones.
    const auto put = [this](Page page, const std::ostringstream& table) {
        // Plain text keeps the "<" and ">" of headings and legends from being read as markup.
        views_[page]->setPlainText(QString::fromStdString(PageTable(table.str())));
    };
    std::ostringstream amp, statistic, monpac, locDyn, holds;
    stat_->WriteAmplitudeTable(amp);
    put(kAmplitude, amp);
    stat_->WriteStatisticTable(statistic);
    put(kStatistic, statistic);
    stat_->WriteMonpacTable(monpac);
    put(kMonpac, monpac);
    stat_->WriteLocDynTable(locDyn);
    put(kLocDyn, locDyn);
    stat_->WriteHoldsTable(holds);
    put(kHolds, holds);
    // Reached only when the computation succeeded and the tables are written, so the chart never
    // receives a statistic that a handler above has dropped.
    chartStat_ = stat_.get();
    chart_->SetStatistic(chartStat_);
}

QString TFDataStatistic::PageText(Page page) const { return views_[page]->toPlainText(); }

QSize TFDataStatistic::sizeHint() const {
    QSize size(900, 640);
    // Keeps to nine tenths of the usable screen: with 1024 x 600 available the hint becomes 900 x
    // 540.
    if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size() * 9 / 10);
    return size;
}

// The figures are computed while w is constructed, before it is shown, and are freed with it on
// return.
void ShowDataStatistic(QWidget* parent, AAnalysisDoc& doc, UserPrompt& prompt) {
    TFDataStatistic w(doc, prompt, parent);
    ExecPlaced(w, parent);
}

}  // namespace ae::ui
