/*
 * Lists the document's hits as coloured fixed-width lines and, in a second window, shows the
 * description of the current data file. The list window builds its widgets, then Fill combines the
 * document's view settings with the two check boxes and streams the hits into the text widget; a
 * click on either box runs Fill again from scratch. The information window reads its file once,
 * while it is constructed. Both report failures through the UserPrompt they are given.
 */
#include "evaluation/ui/TFDataView.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "analysis/AAnalysisDoc.h"
#include "datafiles/AWDiskFile.h"
#include "selection/DataListing.h"
#include "shell/LangText.h"
#include "shell/UserPrompt.h"
#include "shell/ui/DialogKit.h"
#include "shell/ui/LocalizeForm.h"

namespace ae::ui {
namespace {

QColor LineColor(LineColour c) {
    switch (c) {
        case LineColour::Red: return Qt::red;
        case LineColour::Blue: return Qt::blue;
        default: return Qt::black;
    }
}

QTextEdit* ReadOnlyText(QWidget* parent, const char* name) {
    auto* v = new QTextEdit(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setReadOnly(true);
    v->setAcceptRichText(false);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return v;
}

// The row belongs to no layout yet, so the caller has to add it to one. Its stretch comes first,
// which keeps the button at the right edge even after TFDataView inserts its boxes in front.
QHBoxLayout* OkRow(QDialog* dialog, const char* text) {
    auto* ok = NamedButton(dialog, "ButtonOK", text);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    return row;
}

}  // namespace

TFDataView::TFDataView(AAnalysisDoc& doc, UserPrompt& prompt, QWidget* parent)
    : QDialog(parent), doc_(doc), prompt_(prompt) {
    setObjectName(QStringLiteral("FDataView"));
    setWindowTitle(QStringLiteral("Data view.."));
    setModal(true);
    QFont fixed(QStringLiteral("Courier"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    fixed.setPixelSize(13);
    header_ = NamedLabel(this, "HeaderLabel", "");
    header_->setFont(fixed);
    header_->setTextFormat(Qt::PlainText);
    list_ = ReadOnlyText(this, "ListRichEdit");
    list_->setFont(fixed);
    list_->setLineWrapMode(QTextEdit::NoWrap);
    events_ = NamedCheck(this, "EventViewCheck", "Event view");
    shadows_ = NamedCheck(this, "ShadowHitsCheck", "Show secondary (shadow) hits");
    auto* bottom = OkRow(this, "OK");
    bottom->insertWidget(0, events_);
    bottom->insertWidget(1, shadows_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header_);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    LocalizeForm(this);

    // The clicked signal answers the user, not setChecked, so the list is filled once here, by the
    // explicit call below.
    events_->setChecked(doc_.Options().eventView);
    connect(events_, &QCheckBox::clicked, this, &TFDataView::Fill);
    connect(shadows_, &QCheckBox::clicked, this, &TFDataView::Fill);
    Fill();
}

void TFDataView::Fill() {
    list_->clear();
    list_->setTextColor(Qt::black);
    header_->clear();
    const LMDataSet& ds = doc_.DataSet();
    if (!doc_.HasRecords()) return;
    const SelectionView view = doc_.View();
    const ATestSetup& setup = doc_.Setup();
    ListingOptions opt;
    // Either source is enough: when the document's view already has events or shadow hits on,
    // clearing the box here does not turn them off.
    opt.eventMode = view.eventView || events_->isChecked();
    opt.shadows = view.shadowHits || shadows_->isChecked();
    opt.eventWindow = view.eventWindow;
    opt.parametric = ParametricScale{setup.divV, setup.shiftV, setup.divP, setup.shiftP};
    opt.maxLines = kDataViewMaxLines;
    header_->setText(QString::fromStdString(ListingHeader(opt)));

    // Lines go in as runs of one colour: one insertion per run, not per line.
    QTextCursor cursor(list_->document());
    QTextCharFormat format;
    QString run;
    LineColour runColour = LineColour::Black;
    const auto flush = [&] {
        if (run.isEmpty()) return;
        format.setForeground(LineColor(runColour));
        cursor.insertText(run, format);
        run.clear();
    };
    std::size_t number = 0;
    try {
        ForEachListedHit(ds, opt, [&](const ListedHit& h) {
            if (number >= kDataViewMaxLines) return;
            const LineColour c = ListingColour(h, opt);
            if (c != runColour) flush();
            runColour = c;
            if (number > 0) run += QLatin1Char('\n');
            ++number;
            run += QString::fromStdString(ListingLine(h, number, opt));
        });
        // The last run has no colour change after it and would be lost without this call.
        flush();
    } catch (const ELMData&) {
        // The lines listed before stay.
        flush();
        prompt_.Message(LangText("StrError"), LangText("StrFileNoSorted"), PromptIcon::Warning);
    } catch (const std::exception& e) {
        // Unlike an ELMData failure, this drops the whole list, including the runs already
        // inserted.
        list_->clear();
        prompt_.Message(LangText("StrWarning"), e.what(), PromptIcon::Warning);
    }
    // The view's own cursor is pushed along by text inserted at its position, so it is set back to
    // show the first line.
    list_->moveCursor(QTextCursor::Start);
}

QSize TFDataView::sizeHint() const {
    QSize size(1000, 600);
    // Width and height are limited separately to nine tenths of the free screen area: with 1024 x
    // 768 available the size becomes 922 x 600.
    if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size() * 9 / 10);
    return size;
}

TFDataInfo::TFDataInfo(AAnalysisDoc& doc, UserPrompt& prompt, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FDataInfo"));
    setWindowTitle(QStringLiteral("Data File Information"));
    setModal(true);
    view_ = ReadOnlyText(this, "InfoRichEdit");
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    view_->setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(OkRow(this, "&OK"));
    LocalizeForm(this);

    const std::string& file = doc.DataSet().fileName;
    try {
        const std::string description = DescribeDataFile(file);
        view_->setPlainText(QString::fromStdString(LangText("StrFileName") + file + "\n\n" + description));
    } catch (const EDataFileText& e) {
        view_->clear();
        // An exception without a key carries its own text; one with a key is formatted from the
        // language text and the path.
        prompt.Message(LangText("StrWarning"), e.key ? LangFormat(e.key, e.path) : std::string(e.what()),
                       PromptIcon::Warning);
    } catch (const std::exception& e) {
        view_->clear();
        prompt.Message(LangText("StrWarning"), e.what(), PromptIcon::Warning);
    }
}

QSize TFDataInfo::sizeHint() const { return {620, 480}; }

void ShowDataView(QWidget* parent, AAnalysisDoc& doc, UserPrompt& prompt) {
    TFDataView w(doc, prompt, parent);
    ExecPlaced(w, parent);
}

void ShowDataInfo(QWidget* parent, AAnalysisDoc& doc, UserPrompt& prompt) {
    TFDataInfo w(doc, prompt, parent);
    ExecPlaced(w, parent);
}

}  // namespace ae::ui
