/*
 * Shows a text file in a read-only dialog and lets the user copy, search and save it. Loading
 * reduces line ends to a single newline, and the search offsets and both save formats work on that
 * text. The menu actions lead to the same public methods that other code can call. The find window
 * is built on first use and then kept, and it searches through FindNext, which carries its
 * position in the view's selection.
 */
#include "filter/ui/TFProtocolView.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "base/AtomicFile.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/MessageBoxes.h"
#include "shell/ui/TStatusBar.h"

namespace ae::ui {

// Works one UTF-16 unit at a time and yields pure ASCII. Backslash and braces are tested before
// the general ASCII branch, since unescaped they would be read as RTF control characters.
QByteArray PlainTextToRtf(const QString& text) {
    QByteArray out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs18\n";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\n') out += "\\par\n";
        else if (u == '\r') continue;
        else if (u == '\t') out += "\\tab ";
        else if (u == '\\' || u == '{' || u == '}') out += '\\', out += static_cast<char>(u);
        else if (u < 0x80) out += static_cast<char>(u);
        else out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
    }
    out += "}\n";
    return out;
}

TFProtocolView::TFProtocolView(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FProtocolView"));
    setWindowTitle(QStringLiteral("Protocol File Viewer"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu"));
    layout->setMenuBar(bar);

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->menuAction()->setObjectName(QStringLiteral("MenuFile"));
    QAction* saveAs = file->addAction(QStringLiteral("Save &As..."), this, &TFProtocolView::SaveAs);
    saveAs->setObjectName(QStringLiteral("MenuSaveAs"));
    QAction* print = file->addAction(QStringLiteral("&Print..."));
    print->setObjectName(QStringLiteral("MenuPrint"));
    print->setEnabled(false);
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("&Exit"), this, &QDialog::reject);
    exit->setObjectName(QStringLiteral("MenuExit"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->menuAction()->setObjectName(QStringLiteral("MenuEdit"));
    QAction* copy = edit->addAction(QStringLiteral("&Copy"), this, [this] {
        QApplication::clipboard()->setText(SelectedText());
    });
    copy->setObjectName(QStringLiteral("MenuCopy"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction* search = edit->addAction(QStringLiteral("&Search..."), this, &TFProtocolView::OpenFind);
    search->setObjectName(QStringLiteral("MenuSearch"));
    search->setShortcut(QKeySequence(Qt::Key_F3));
    // Adds the actions to the dialog as well, so their shortcuts belong to the window and not only
    // to the menus.
    for (QAction* a : {saveAs, exit, copy, search}) addAction(a);

    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("ProtocolText"));
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Must be set before the tab stops, which are measured from the width of a space in this font.
    view_->setFont(QFont(QStringLiteral("Courier New"), 9));
    // Tab stops every 8 characters, as the report reads in a text editor.
    view_->setTabStopDistance(8 * view_->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    layout->addWidget(view_);
    status_ = new TStatusBar(this);
    status_->setObjectName(QStringLiteral("StatusBar"));
    status_->setSimplePanel(true);
    layout->addWidget(status_);
    resize(720, 520);
    // Comes last, once the menus and widgets above exist; find_ is still null here.
    Relocalize();
}

void TFProtocolView::Relocalize() {
    LocalizeForm(this, LocalizeScope::Filter);
    if (find_) LocalizeForm(find_, LocalizeScope::Filter);
}

// Decodes the file as UTF-8. If it cannot be opened, the text and path already shown stay.
bool TFProtocolView::LoadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    view_->setPlainText(text);
    status_->setSimpleText(path);
    return true;
}

QString TFProtocolView::Text() const { return view_->toPlainText(); }

QString TFProtocolView::SelectedText() const {
    // Qt separates the lines of a selection with U+2029, which is turned back into newlines here
    // for the clipboard.
    return view_->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

bool TFProtocolView::FindNext(const QString& what) {
    if (what.isEmpty()) return false;
    const QString text = view_->toPlainText();
    const QTextCursor cur = view_->textCursor();
    // Without a selection the search starts at the top, not at the cursor. Looking for "aa" in
    // "aaaa" selects 0 to 2, then 2 to 4, then returns false; it does not wrap, and a failed
    // search leaves the selection as it was.
    const int from = cur.hasSelection() ? cur.selectionEnd() : 0;
    const int at = text.indexOf(what, from, Qt::CaseSensitive);
    if (at < 0) return false;
    QTextCursor c(view_->document());
    c.setPosition(at);
    // The first setPosition places the anchor and this one extends from it. Offsets in the plain
    // text serve as document positions because a line break counts as one character in both.
    c.setPosition(at + static_cast<int>(what.size()), QTextCursor::KeepAnchor);
    view_->setTextCursor(c);
    view_->setFocus();
    return true;
}

bool TFProtocolView::SaveTo(const QString& path) const {
    const QString text = Text();
    QByteArray bytes;
    if (path.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive)) {
        bytes = PlainTextToRtf(text);
    } else {
        QString crlf = text;
        // Relies on LoadFile having reduced "\r\n" to "\n"; otherwise the carriage returns would
        // be doubled.
        crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        bytes = crlf.toUtf8();
    }
    return WriteFileAtomically(path.toStdString(),
                               std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void TFProtocolView::SaveAs() {
    QFileDialog dlg(this, LangTextQ("MSG_PROT_SAVE_AS"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(LangTextQ("MSG_PROT_FILE_TYPES").split(QStringLiteral(";;")));
    // A name typed without an extension gets this one, so "report" is saved as RTF. SaveTo goes by
    // the final name, not by the chosen file type.
    dlg.setDefaultSuffix(QStringLiteral("rtf"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    const QString path = dlg.selectedFiles().front();
    if (!SaveTo(path))
        MessageBoxWithText(LangFormatQ("MSG_FILE_NOT_SAVED", path), "TITLE_ERROR", QMessageBox::Critical,
                           QMessageBox::Ok, this);
}

void TFProtocolView::OpenFind() {
    // Built once and owned by this dialog. Closing merely hides it, so the pointers stay valid and
    // the last search text is still there next time.
    if (!find_) {
        find_ = new QDialog(this);
        find_->setObjectName(QStringLiteral("FProtocolFind"));
        find_->setWindowTitle(QStringLiteral("Find"));
        auto* row = new QHBoxLayout(find_);
        auto* label = new QLabel(QStringLiteral("Find what:"), find_);
        label->setObjectName(QStringLiteral("LabelFind"));
        findText_ = new QLineEdit(find_);
        findText_->setObjectName(QStringLiteral("FindText"));
        auto* next = new QPushButton(QStringLiteral("&Find Next"), find_);
        next->setObjectName(QStringLiteral("ButtonFindNext"));
        next->setDefault(true);
        auto* close = new QPushButton(QStringLiteral("Cancel"), find_);
        close->setObjectName(QStringLiteral("ButtonFindClose"));
        row->addWidget(label);
        row->addWidget(findText_);
        row->addWidget(next);
        row->addWidget(close);
        connect(next, &QPushButton::clicked, this, [this] { FindNext(findText_->text()); });
        connect(close, &QPushButton::clicked, find_, &QDialog::hide);
        // Needed here because Relocalize passes over the find window until it exists.
        LocalizeForm(find_, LocalizeScope::Filter);
    }
    // Shown without a nested event loop, so the caller continues at once; raising it brings an
    // already open window to the front.
    find_->show();
    find_->raise();
}

}  // namespace ae::ui
