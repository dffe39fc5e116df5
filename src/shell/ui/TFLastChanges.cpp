/*
 * Shows read-only text in a modal dialog with a status line: protocol lines as plain text, or a
 * rich-text file as formatted runs. The constructor builds and translates the window; ShowProtocol
 * or ShowDocument then replaces the content and the status text. ShowLastChanges has
 * MakeLastChangesView read the file and fill the view, and runs the dialog only if that gave one.
 */
#include "shell/ui/TFLastChanges.h"

#include <QFile>
#include <QFontMetrics>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "shell/AProtocol.h"
#include "shell/LangText.h"
#include "shell/RtfReader.h"
#include "shell/ui/DialogKit.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/TStatusBar.h"

namespace ae::ui {

TFLastChanges::TFLastChanges(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FLastChanges"));
    setWindowTitle(QStringLiteral("Protocol view.."));
    setModal(true);
    view_ = new QTextEdit(this);
    view_->setObjectName(QStringLiteral("RichEdit1"));
    view_->setReadOnly(true);
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setLineWrapMode(QTextEdit::WidgetWidth);
    status_ = new TStatusBar(this, 1);
    status_->setObjectName(QStringLiteral("StatusBar1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(status_);
    // Last, because it finds the window's section and the child controls by the object names set
    // above.
    LocalizeForm(this);
}

void TFLastChanges::ShowProtocol(const std::vector<std::string>& lines) {
    // Replaces the title the constructor left; ShowDocument keeps that one.
    setWindowTitle(LangTextQ("StrProtklView"));
    // Wide enough for the date and time before a protocol line's tab.
    view_->setTabStopDistance(QFontMetrics(view_->font()).horizontalAdvance(QLatin1Char('0')) * 20);
    QString text;
    for (const auto& line : lines) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += QString::fromStdString(line);
    }
    view_->setPlainText(text);
    status_->setPanelText(0, QString());
}

void TFLastChanges::ShowDocument(const RtfDocument& doc, const QString& path) {
    view_->clear();
    // At 96 dpi this is 48 pixels.
    view_->setTabStopDistance(logicalDpiX() / 2.0);  // the half inch of rich-text documents
    QTextCursor cursor(view_->document());
    // Taken while the document is empty. Each run starts from this format again, so bold or a size
    // set for one run does not carry over to the next.
    const QTextCharFormat base = cursor.charFormat();
    for (const auto& run : doc.runs) {
        QTextCharFormat f = base;
        if (run.bold) f.setFontWeight(QFont::Bold);
        f.setFontItalic(run.italic);
        f.setFontUnderline(run.underline);
        // Run sizes are in half points: 24 gives 12 pt. Zero means no size was given and leaves
        // the view's own.
        if (run.fontSize > 0) f.setFontPointSize(run.fontSize / 2.0);
        cursor.insertText(QString::fromStdString(run.text), f);
    }
    // Lets the document open at its top, not where the inserting ended.
    view_->moveCursor(QTextCursor::Start);
    status_->setPanelText(0, path);
}

// A reading size, within the screen.
QSize TFLastChanges::sizeHint() const {
    QSize size(760, 520);
    // Limits each side to nine tenths of the free screen area: with 800 x 600 free the bound is
    // 720 x 540, so the hint becomes 720 x 520.
    if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size() * 9 / 10);
    return size;
}

QString TFLastChanges::Text() const { return view_->toPlainText(); }
QString TFLastChanges::StatusText() const { return status_->panelText(0); }

void ShowProtocolView(QWidget* parent, const AProtocol& protocol) {
    TFLastChanges view(parent);
    view.ShowProtocol(protocol.lines);
    ExecPlaced(view, parent);
}

std::unique_ptr<TFLastChanges> MakeLastChangesView(QWidget* parent, UserPrompt& prompt,
                                                   const std::string& path) {
    QFile file(QString::fromStdString(path));
    // A file that exists but cannot be opened gets the same message as a missing one. Null tells
    // the caller that the user has already been informed.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        prompt.Message(LangText("StrErrorP"), LangText("StrFile") + path + LangText("StrFileNotExist"),
                       PromptIcon::Error);
        return nullptr;
    }
    const QByteArray data = file.readAll();
    auto view = std::make_unique<TFLastChanges>(parent);
    const RtfDocument doc = ReadRtf(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    // A file that is not rich text goes in whole as a single run without formatting, so plain text
    // is shown the same way.
    if (doc.isRtf) view->ShowDocument(doc, QString::fromStdString(path));
    else view->ShowDocument(RtfDocument{true, {RtfRun{data.toStdString()}}}, QString::fromStdString(path));
    return view;
}

void ShowLastChanges(QWidget* parent, UserPrompt& prompt, const std::string& path) {
    if (auto view = MakeLastChangesView(parent, prompt, path)) {
        ExecPlaced(*view, parent);
    }
}

}  // namespace ae::ui
