/*
 * Builds the main window of a data-analysis program and connects its commands to one analysis
 * document. Commands are QActions found by object name: BuildActions creates them first, then the
 * menus, the tool bar and the start-up code look them up. A triggered action runs its handler
 * through Guarded, which turns exceptions into messages, and the handler works on the document or
 * on the page control that draws it. The document's options carry the window's state between runs:
 * the constructor reads them, the first show event applies them to the controls, and Shutdown
 * writes them back once. The application class at the end catches exceptions that leave other
 * event handlers.
 */
#include "TVltMain.h"

#include <algorithm>

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include "datafiles/AWDiskFile.h"
#include "datafiles/LMDataSet.h"
#include "diagrams/PlotColors.h"
#include "evaluation/ui/TFDataStatistic.h"
#include "evaluation/ui/TFDataView.h"
#include "plots/TLMPageControl.h"
#include "plots/ui/TDiagramManagerForm.h"
#include "shell/ui/DialogKit.h"
#include "shell/LangText.h"
#include "shell/SettingsStore.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/MessageBoxes.h"
#include "evaluation/ui/TFTestSetup.h"
#include "shell/ui/TFLastChanges.h"
#include "shell/ui/TOptionsForm.h"
#include "shell/ui/TStatusBar.h"
#include "shell/ui/TTimeMarkForm.h"
#include "shell/ui/TZoomParamForm.h"
#include "shell/ui/VeltisAbout.h"

namespace ae {
namespace {

// Reads the bytes as UTF-8, which is also what toStdString writes, so a path with non-ASCII
// letters survives the way there and back.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// "/data" becomes "/data/", while a folder that already ends in a slash or backslash is kept as it
// is, so a file name can be appended directly. An empty folder must stay empty: ShippedFile and
// WriteFolder test for that to choose the default location.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

// False for a folder as well as for a path that does not exist.
bool IsFile(const std::string& path) { return QFileInfo(Q(path)).isFile(); }

// Tool-bar pictures: small glyphs drawn in the toolkit's text colour.
QIcon Glyph(char kind) {
    // Needs the QApplication to exist, since both pixmaps and the palette depend on it. The ink
    // colour is read at this moment, so icons already made do not follow a later palette change.
    // An unknown kind falls through to the default and gives a blank, transparent icon.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QApplication::palette().color(QPalette::ButtonText);
    p.setPen(QPen(ink, 1.6));
    switch (kind) {
        case 'o':  // open: a folder
            p.drawRect(3, 6, 14, 10);
            p.drawLine(3, 6, 7, 3);
            p.drawLine(7, 3, 10, 6);
            break;
        case 's':  // save: a disk
            p.drawRect(3, 3, 14, 14);
            p.drawRect(6, 3, 8, 5);
            break;
        case 'd':  // data dependences: a scatter of points
            // The first element spells out std::pair so that the type of the whole list can be
            // deduced; the plain braces after it are then converted to that type.
            for (auto [x, y] : {std::pair{4, 15}, {7, 11}, {10, 12}, {12, 7}, {15, 5}, {16, 9}})
                p.drawEllipse(QPointF(x, y), 1.2, 1.2);
            break;
        case 'c':  // coloured channels
            p.setBrush(QColor(0xCC, 0x33, 0x00));
            p.drawEllipse(QPointF(6, 13), 2.5, 2.5);
            p.setBrush(QColor(0x33, 0xCC, 0x66));
            p.drawEllipse(QPointF(10, 7), 2.5, 2.5);
            p.setBrush(QColor(0x00, 0xCC, 0xFF));
            p.drawEllipse(QPointF(15, 12), 2.5, 2.5);
            break;
        case 'a':  // coloured amount: bars
            p.drawLine(5, 16, 5, 10);
            p.drawLine(10, 16, 10, 5);
            p.drawLine(15, 16, 15, 8);
            break;
        case 'x':  // delete grouped
            p.drawLine(5, 5, 15, 15);
            p.drawLine(15, 5, 5, 15);
            break;
        case 'u':  // undelete: an arrow back
            // Arc angles count in sixteenths of a degree, so 200 * 16 sweeps 200 degrees
            // counter-clockwise from the three o'clock position.
            p.drawArc(4, 5, 12, 11, 0, 200 * 16);
            p.drawLine(4, 10, 2, 7);
            p.drawLine(4, 10, 7, 8);
            break;
        case 'z':  // zoom: a magnifier
        case 'Z':
            p.drawEllipse(QPointF(8, 8), 5, 5);
            p.drawLine(12, 12, 17, 17);
            // Both zoom glyphs share the lens and the horizontal stroke. The vertical one turns it
            // into a plus for 'z', and without it 'Z' shows a minus.
            if (kind == 'z') p.drawLine(8, 5, 8, 11);
            p.drawLine(5, 8, 11, 8);
            break;
        case '<':
            p.drawLine(13, 4, 6, 10);
            p.drawLine(6, 10, 13, 16);
            break;
        case '>':
            p.drawLine(7, 4, 14, 10);
            p.drawLine(14, 10, 7, 16);
            break;
        case 't':  // time marks: dotted verticals
            p.setPen(QPen(ink, 1.4, Qt::DotLine));
            p.drawLine(6, 3, 6, 17);
            p.drawLine(13, 3, 13, 17);
            break;
        case 'e':  // event view: a first hit
            p.setBrush(ink);
            p.drawEllipse(QPointF(10, 10), 4, 4);
            break;
        case 'h':  // shadow hits
            p.setBrush(QColor(0x80, 0x80, 0x80));
            // The grey disc is drawn without an outline and first, so that the circle in front
            // overlaps it. Pen and brush are then set back, or that circle would be filled and
            // have no edge.
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(12, 12), 4, 4);
            p.setPen(QPen(ink, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(8, 8), 4, 4);
            break;
        case 'p':  // plot system: a grid of plots
            p.drawRect(3, 3, 6, 6);
            p.drawRect(11, 3, 6, 6);
            p.drawRect(3, 11, 14, 6);
            break;
        default: break;
    }
    return QIcon(pm);
}

// "Description|patterns|…" pairs of a file-type list as dialog filters; the patterns go in
// parentheses that the dialog hides.
QStringList NameFilters(const QString& list) {
    const QStringList parts = list.split(QLatin1Char('|'));
    QStringList out;
    // "Data|*.a;*.b|All|*.*" gives "Data (*.a *.b)" and "All (*.*)". The test on i + 1 drops a
    // last description that has no patterns, and an empty list gives no filters.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TChannelsPanel::TChannelsPanel(QWidget* parent) : QWidget(parent) {
    // Sets up the scroll area with an empty grid and the two buttons. The channel boxes wait for
    // CreateEntries, because their check marks come from the options, which are not read yet when
    // the main window makes this panel.
    setObjectName(QStringLiteral("ChanPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ChanScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_ = new QWidget(scroll);
    scroll->setWidget(grid_);
    outer->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("All"), this);
    all->setObjectName(QStringLiteral("AllButton"));
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    refresh->setObjectName(QStringLiteral("RefreshButton"));
    for (QPushButton* b : {all, refresh}) {
        // Without a focus policy a click on the button leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    allButton = all;
    refreshButton = refresh;
}

// Builds the boxes on the first call and returns at once when they exist. Callers can therefore
// ask for them before each use, and boxes the user has changed are not reset from the options.
void TChannelsPanel::CreateEntries(const AOptions& options) {
    if (HasEntries()) return;
    auto* layout = new QGridLayout(grid_);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(0);
    // Each column: two blocks of 32 channels, 8 to a group with a small gap after each group.
    auto place = [&](int channel, int column, int rowInColumn) {
        // Positions 0 to 7 give rows 0 to 7, position 8 gives row 9, and the last one, 63, gives
        // row 63 + 7 = 70.
        const int row = rowInColumn + rowInColumn / 8;  // one gap row after every 8
        QPixmap square(10, 10);
        square.fill(QColor::fromRgb(0xFF000000u | ChannelColor(channel)));
        {
            // The inner block ends the painter before the label takes the pixmap, so the drawing
            // is finished and no painter holds the pixmap when it is copied.
            QPainter p(&square);
            p.setPen(Qt::gray);
            p.drawRect(0, 0, 9, 9);
        }
        auto* swatch = new QLabel(grid_);
        swatch->setPixmap(square);
        auto* box = new QCheckBox(QString::number(channel), grid_);
        box->setObjectName(QStringLiteral("Chan%1").arg(channel));
        box->setFocusPolicy(Qt::NoFocus);
        box->setChecked(options.ChannelChecked(channel));
        layout->addWidget(swatch, row, column * 2);
        layout->addWidget(box, row, column * 2 + 1);
        // Channels count from 1 and the array from 0.
        boxes_[static_cast<std::size_t>(channel - 1)] = box;
    };
    for (int i = 0; i < 64; ++i) {
        // The left column runs through channels 1 to 32 and then 65 to 96, the right one through
        // 33 to 64 and then 97 to 128. For i = 32, the start of the second block, this gives 65
        // and 97.
        const int left = i < 32 ? 1 + i : 65 + (i - 32);
        const int right = i < 32 ? 33 + i : 97 + (i - 32);
        place(left, 0, i);
        place(right, 1, i);
    }
    // These are the rows that the place lambda leaves empty: 8, 17 and so on up to 62. An empty
    // grid row has no height of its own, so without a minimum the gaps would vanish. The formula
    // must change together with the row formula above.
    for (int g = 1; g < 8; ++g) layout->setRowMinimumHeight(g * 9 - 1, 6);
    // Row 72 lies below the last used row, 70. Giving it the stretch sends spare height there and
    // keeps the boxes packed at the top.
    layout->setRowStretch(72, 1);
}

// Entries that are still null are skipped. This changes the marks alone: CreateEntries connects no
// signal of the boxes, so the document learns of them when RefreshAction reads them.
void TChannelsPanel::SetAll(bool checked) {
    for (QCheckBox* b : boxes_)
        if (b) b->setChecked(checked);
}

// ---------------------------------------------------------------------------------------------

TVltMain::TVltMain(const VltStart& start, QWidget* parent)
    : QMainWindow(parent),
      folder_(WithSeparator(start.programFolder)),
      settings_(*start.settings),
      askDataFile_(start.askDataFile),
      arguments_(start.arguments) {
    // The steps depend on one another. The document takes the prompt and the page control takes
    // the document, so they are made in that order; the actions must exist before the menus, the
    // tool bar and the panel's buttons look them up. The initializer list has already dereferenced
    // start.settings, which therefore must not be null.
    setObjectName(QStringLiteral("VltMain"));
    setWindowTitle(QString::fromLatin1(kVltCaption));
    // A prompt given by the caller is borrowed and must outlive the window. Otherwise the window
    // makes its own and keeps it in ownPrompt_, with prompt_ pointing at it, so the rest of the
    // code uses prompt_ in both cases.
    if (start.prompt) {
        prompt_ = start.prompt;
    } else {
        ownPrompt_ = std::make_unique<ui::QtUserPrompt>(this);
        prompt_ = ownPrompt_.get();
    }
    doc_ = std::make_unique<AAnalysisDoc>(*prompt_);
    // The name stays empty when the file is not there, and ShowHelpTopic takes that as the sign to
    // show a message instead.
    if (IsFile(ShippedFile(kHelpFileName))) helpFile_ = ShippedFile(kHelpFileName);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientPanel"));
    auto* row = new QHBoxLayout(client);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    channels_ = new TChannelsPanel(client);
    channels_->hide();
    pages_ = new TLMPageControl(client, *doc_);
    pages_->setObjectName(QStringLiteral("PageControl"));
    if (!folder_.empty()) pages_->programFolder = folder_;
    row->addWidget(channels_);
    row->addWidget(pages_, 1);
    setCentralWidget(client);

    TPlotContext& ctx = pages_->Context();
    // The callbacks look at status_ when they run, not when they are set, so they can be installed
    // before the status bar exists. Nothing may paint a page or report a status until it has been
    // created below.
    ctx.showStatus = [this](const std::string& text) { status_->setPanelText(0, Q(text)); };
    ctx.pagePainted = [this] { RefreshStatus(); };
    ctx.askCopySize = [this](AOptions& o, const std::string& title) { return ui::AskCopySize(this, o, title); };

    status_ = new ui::TStatusBar(this, 7);
    status_->setObjectName(QStringLiteral("StatusBar1"));
    const int widths[] = {200, 75, 75, 75, 75, 75, 50};
    // A counter panel holds its prefix and nine digits in the bar's font.
    const int counterWidth = status_->fontMetrics().horizontalAdvance(QStringLiteral("GRPD:000000000")) + 8;
    // Panels 1 to 5 hold the counters and grow with the font: a counter width of 110 replaces 75,
    // while a width of 60 leaves 75. Panels 0 and 6 keep their fixed widths.
    for (int i = 0; i < 7; ++i) status_->setPanelWidth(i, i >= 1 && i <= 5 ? std::max(widths[i], counterWidth) : widths[i]);
    const char* initial[] = {"", "HITS:", "EVNT:", "FRM:", "GRPD:", "DEL: ", ""};
    for (int i = 0; i < 7; ++i) status_->setPanelText(i, QString::fromLatin1(initial[i]));
    setStatusBar(status_);

    BuildActions();
    BuildMenus();
    BuildToolBar();
    // The panel's buttons trigger the same actions as the menu and the shortcuts, so all three
    // ways run one handler under Guarded. The cast relies on the panel's constructor having stored
    // QPushButtons in these members.
    connect(static_cast<QPushButton*>(channels_->allButton), &QPushButton::clicked, Action("AllAction"),
            &QAction::trigger);
    connect(static_cast<QPushButton*>(channels_->refreshButton), &QPushButton::clicked,
            Action("RefreshAction"), &QAction::trigger);

    // The options first, then the language, so that every later message is readable.
    AOptions& o = doc_->Options();
    o.ReadOptions(settings_);
    SetLanguageFilePath(ShippedFile(LanguageFileName(o.language)));
    doc_->Setup().Load(ShippedFile(kTestSetupFile), prompt_);
    doc_->Protocol().AddLine("VLT launched");
    // Paired with RemoveView in the destructor, so that the document does not keep a reference to
    // a window that is gone.
    doc_->AddView(*this);
    ui::LocalizeForm(this);

    // The menu bar takes its height from the window, so it is added to the fixed 635. A menu 24
    // pixels high gives a minimum height of 659.
    const int menuHeight = menuBar()->sizeHint().height();
    setMinimumSize(846, 635 + menuHeight);
}

// Shutdown is called here for a window that is destroyed without a close event; after a normal
// close it returns at once. The pages must be deleted by hand: members such as doc_ are destroyed
// before the QWidget base deletes its children, so pages left to Qt would outlive the document
// they refer to.
TVltMain::~TVltMain() {
    Shutdown();
    doc_->RemoveView(*this);
    delete pages_;  // the views go before the document
    pages_ = nullptr;
}

// folder_ already ends in a separator, so the name is simply appended. Without a program folder
// the general lookup finds the file.
std::string TVltMain::ShippedFile(const std::string& name) const {
    return folder_.empty() ? ShippedFilePath(name) : folder_ + name;
}

std::string TVltMain::WriteFolder() const { return folder_.empty() ? WritableFolder() : folder_; }

// Gives null for an unknown name, and callers use the result without a test. The names in the
// menu, tool-bar and alignment lists must therefore match those passed to MakeAction letter for
// letter.
QAction* TVltMain::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

// ELMData has its own handler ahead of std::exception, so it gets the translated load message even
// if it derives from that class. The exception ends here, and the program goes on with whatever
// state the interrupted command left behind.
void TVltMain::Guarded(const std::function<void()>& run) {
    try {
        run();
    } catch (const ELMData&) {
        prompt_->Message(LangText("StrError"), LangText("StrFileLoadErr"), PromptIcon::Error);
    } catch (const std::exception& e) {
        prompt_->Message(LangText("StrError"), e.what(), PromptIcon::Error);
    } catch (...) {
        prompt_->Message(LangText("StrError"), LangText("StrFileLoadErr"), PromptIcon::Error);
    }
}

// The window is the parent of the action, so it owns it and Action can find it by name. A null run
// makes an action without a handler.
QAction* TVltMain::MakeAction(const char* name, const char* text, std::function<void()> run) {
    auto* a = new QAction(QString::fromUtf8(text), this);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcutContext(Qt::WindowShortcut);
    // The triggered signal comes from a click, a shortcut or trigger(), but not from setChecked.
    // Other code relies on this: it can bring check marks up to date without running the command
    // again.
    if (run) connect(a, &QAction::triggered, this, [this, run = std::move(run)] { Guarded(run); });
    addAction(a);  // shortcuts work whatever menu or bar is hidden
    return a;
}

void TVltMain::BuildActions() {
    auto keys = [](QAction* a, std::initializer_list<QKeySequence> k) { a->setShortcuts(QList<QKeySequence>(k)); };
    // Hands the action back, so that the call can be wrapped around MakeAction in one expression.
    auto check = [](QAction* a) {
        a->setCheckable(true);
        return a;
    };

    QAction* open = MakeAction("OpenAction", "Open data file..", [this] { OpenDialog(); });
    open->setToolTip(QStringLiteral("Open Data File"));
    open->setIcon(Glyph('o'));
    MakeAction("SaveAsAction", "Save data as..", [this] { SaveDialog(); });
    for (const char* n : {"PreviewAction", "PrintAction"}) {
        // Both names begin with "Pr", so the third letter decides: 'e' is the preview and anything
        // else is printing.
        QAction* a = MakeAction(n, n[1] == 'r' && n[2] == 'e' ? "Preview.." : "Print..", nullptr);
        a->setVisible(false);
        a->setEnabled(false);
    }
    keys(MakeAction("ExitAction", "Exit", [this] { close(); }), {QKeySequence(Qt::ALT | Qt::Key_F4)});
    MakeAction("CopyAction", "Copy to Clipboard", nullptr);

    // Qt has already switched the check mark when the handler runs, so isChecked() gives the new
    // state that the user wants.
    MakeAction("ViewToolbarItem", "View toolbar", [this] { toolBar_->setVisible(Action("ViewToolbarItem")->isChecked()); })
        ->setCheckable(true);
    MakeAction("ChanPanelItem", "Channels panel", [this] {
        const bool on = Action("ChanPanelItem")->isChecked();
        if (on) channels_->CreateEntries(Options());
        channels_->setVisible(on);
    })->setCheckable(true);
    alignGroup_ = new QActionGroup(this);
    const char* alignNames[] = {"AlignTopItem", "AlignBottomItem", "AlignLeftItem", "AlignRightItem"};
    const char* alignTexts[] = {"Top", "Bottom", "Left", "Right"};
    for (int i = 0; i < 4; ++i) {
        // The alignment codes are 1 top, 2 bottom, 3 left and 4 right. DockToolBar, ToolBarAlignOf
        // and the stored option use the same numbers, and the name arrays follow the same order.
        QAction* a = check(MakeAction(alignNames[i], alignTexts[i], [this, i] { DockToolBar(i + 1); }));
        alignGroup_->addAction(a);
    }
    Action("AlignTopItem")->setChecked(true);

    // Qt flips the mark by itself before the handler runs. Setting it again from the document
    // makes it show the real state, even if the document did not follow the toggle. The event,
    // shadow, deleted and time-mark commands work the same way.
    QAction* zoom = check(MakeAction("ZoomAction", "Zoom", [this] {
        doc_->ToggleZoomMode();
        Action("ZoomAction")->setChecked(doc_->ZoomMode());
    }));
    keys(zoom, {QKeySequence(Qt::Key_F2)});
    zoom->setIcon(Glyph('z'));
    QAction* unzoom = MakeAction("UnZoomAction", "UnZoom", [this] { doc_->UnZoom(); });
    keys(unzoom, {QKeySequence(Qt::Key_F3)});
    unzoom->setIcon(Glyph('Z'));
    keys(MakeAction("ZoomParamAction", "Zoom..", [this] { ShowZoomDialog(); }), {QKeySequence(Qt::CTRL | Qt::Key_F2)});
    QAction* left = MakeAction("ScrollLeftAction", "Scroll Left", [this] { Scroll(false); });
    keys(left, {QKeySequence(Qt::CTRL | Qt::Key_Left)});
    left->setIcon(Glyph('<'));
    QAction* right = MakeAction("ScrollRightAction", "Scroll Right", [this] { Scroll(true); });
    keys(right, {QKeySequence(Qt::CTRL | Qt::Key_Right)});
    right->setIcon(Glyph('>'));

    // View type: one exclusive group of three.
    viewGroup_ = new QActionGroup(this);
    // The view types are 0 for coloured channels, 1 for coloured amount and 2 for data
    // dependences. StartOnce turns the number into a checked action and Shutdown turns it back, so
    // the three places must agree.
    QAction* depend = check(MakeAction("DependAction", "Data dependences", [this] { SetViewType(2); }));
    keys(depend, {QKeySequence(Qt::Key_F6)});
    depend->setIcon(Glyph('d'));
    QAction* chans = check(MakeAction("ColorChanAction", "Colored channels", [this] { SetViewType(0); }));
    keys(chans, {QKeySequence(Qt::Key_F7)});
    chans->setIcon(Glyph('c'));
    QAction* amount = check(MakeAction("ColorAmountAction", "Colored Amount", [this] { SetViewType(1); }));
    keys(amount, {QKeySequence(Qt::Key_F8)});
    amount->setIcon(Glyph('a'));
    amount->setEnabled(false);  // view type 1 comes only from the stored option
    for (QAction* a : {depend, chans, amount}) viewGroup_->addAction(a);
    // The menu's "Colored Amount" is hidden; the tool button stays, disabled.
    QAction* amountItem = check(MakeAction("ColorAmountItem", "Colored Amount", nullptr));
    // This item is not in viewGroup_, so the group does not keep its mark up to date; SetViewType
    // and StartOnce set it themselves.
    amountItem->setVisible(false);
    amountItem->setEnabled(false);

    QAction* events = check(MakeAction("EventViewAction", "Event view", [this] {
        doc_->ToggleEventView();
        Action("EventViewAction")->setChecked(Options().eventView);
    }));
    keys(events, {QKeySequence(Qt::Key_F9)});
    events->setIcon(Glyph('e'));
    check(MakeAction("ShadowAction", "Show Shadow hits", [this] {
        doc_->ToggleShadowHits();
        Action("ShadowAction")->setChecked(Options().shadowHits);
    }))->setIcon(Glyph('h'));
    check(MakeAction("ShowDeletedAction", "Show deleted", [this] {
        doc_->ToggleShowDeleted();
        Action("ShowDeletedAction")->setChecked(Options().showDeleted);
    }));
    QAction* marks = check(MakeAction("TimeMarksAction", "Show time marks", [this] {
        doc_->ToggleShowTimeMarks();
        Action("TimeMarksAction")->setChecked(Options().showTimeMarks);
    }));
    marks->setToolTip(QStringLiteral("Show Time marks"));
    keys(marks, {QKeySequence(Qt::CTRL | Qt::Key_T)});
    marks->setIcon(Glyph('t'));
    keys(MakeAction("TestSetupAction", "Test setup..", [this] { ShowTestSetupDialog(); }),
         {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T), QKeySequence(Qt::Key_F10)});

    keys(MakeAction("RefreshAction", "Refresh", [this] {
             // The boxes must exist before the loop, because Box(c) is used without a null test.
             // The panel may never have been shown when F5 is pressed.
             channels_->CreateEntries(Options());
             std::bitset<kChannelCount> boxes;
             // Channel 1 goes to bit 0, as in the panel's own array.
             for (int c = 1; c <= kChannelCount; ++c) boxes[static_cast<std::size_t>(c - 1)] = channels_->Box(c)->isChecked();
             doc_->RefreshChannels(boxes);
         }),
         {QKeySequence(Qt::Key_F5)});
    keys(MakeAction("RefreshStartAction", "Refresh to start", [this] {
             doc_->RefreshToStart();
         }),
         {QKeySequence(Qt::CTRL | Qt::Key_F5)});
    keys(MakeAction("AllAction", "Show all channels", [this] {
             channels_->CreateEntries(Options());
             // The document decides whether this press turns the channels on or off, and the boxes
             // then take over its answer.
             channels_->SetAll(doc_->AllChannelsToggle());
         }),
         {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A)});
    keys(MakeAction("DataInfoAction", "Data file information..", [this] { ShowDataInfo(); }),
         {QKeySequence(Qt::CTRL | Qt::Key_I)});

    // Sets menu: the selection commands; the document redraws and refreshes the counters.
    auto sets = [this](const char* name, const char* text, void (AAnalysisDoc::*op)(),
                       std::initializer_list<QKeySequence> k) {
        // The member function is called on the document when the action is triggered. The action
        // is returned so that an icon or a visibility can be chained on, and an empty key list
        // leaves the command without a shortcut.
        QAction* a = MakeAction(name, text, [this, op] { (doc_.get()->*op)(); });
        a->setShortcuts(QList<QKeySequence>(k));
        return a;
    };
    sets("GroupOrAction", "Add to grouped with OR", &AAnalysisDoc::AddToGroupedOr, {QKeySequence(Qt::Key_Insert)});
    sets("GroupAndAction", "Add to grouped with AND", &AAnalysisDoc::AddToGroupedAnd,
         {QKeySequence(Qt::CTRL | Qt::Key_A)});
    sets("DeleteFramesAction", "Delete all frames", &AAnalysisDoc::DeleteAllFrames, {QKeySequence(Qt::CTRL | Qt::Key_D)});
    // Ctrl+C belongs to this command, so CopyAction must stay without it. When two enabled actions
    // of one window share a key, Qt treats the key as ambiguous and triggers neither.
    sets("ClearGroupedAction", "Clear grouped data", &AAnalysisDoc::ClearGrouped, {QKeySequence(Qt::CTRL | Qt::Key_C)});
    sets("InvertGroupedAction", "Invert grouped data", &AAnalysisDoc::InvertGrouped, {});
    sets("DeleteGroupedAction", "Delete grouped data", &AAnalysisDoc::DeleteGrouped, {QKeySequence(Qt::Key_Delete)})
        ->setIcon(Glyph('x'));
    sets("UndeleteAction", "Undelete data", &AAnalysisDoc::UndeleteData, {QKeySequence(Qt::ALT | Qt::Key_Backspace)})
        ->setIcon(Glyph('u'));
    sets("UndeleteFramedAction", "Undelete framed data", &AAnalysisDoc::UndeleteFramed, {})->setVisible(false);
    sets("InvertDeletedAction", "Invert deleted data", &AAnalysisDoc::InvertDeleted, {});
    QAction* show = MakeAction("ShowDataAction", "Show framed data", [this] { ShowDataView(); });
    show->setToolTip(QStringLiteral("Show data"));
    keys(show, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D)});
    keys(MakeAction("StatisticAction", "Show sets statistic", [this] { ShowStatistics(); }),
         {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)});

    MakeAction("PlotSetupAction", "Plot System Setup", [this] { ShowDiagramManager(); })->setIcon(Glyph('p'));
    MakeAction("OptionsAction", "&Options..", [this] { ShowOptionsDialog(); });
    MakeAction("ProtocolAction", "Protocol view...", [this] { ShowProtocolView(); });

    MakeAction("HelpLumetraAction", "AE Lumetra help", [this] { ShowHelpTopic(1); });
    keys(MakeAction("HelpVeltisAction", "AE Veltis", [this] { ShowHelpTopic(101); }), {QKeySequence(Qt::Key_F1)});
    MakeAction("QuickTourAction", "Quick tour", [this] { ShowHelpTopic(170); });
    keys(MakeAction("HotKeysAction", "Hot keys", [this] { ShowHelpTopic(150); }),
         {QKeySequence(Qt::CTRL | Qt::Key_F1)});
    MakeAction("HelpContentsAction", "Help contents", [this] { ShowHelpTopic(0); });
    MakeAction("LastChangesAction", "Last changes", [this] { ShowLastChanges(); });
    MakeAction("AboutAction", "About..", [this] { ShowAbout(); });
    for (const char* n : {"EventSetupAction", "TimeMarkAction", "ColoredQuantityAction"}) MakeAction(n, n, nullptr);
    Action("EventSetupAction")->setText(QStringLiteral("Event setup.."));
    Action("TimeMarkAction")->setText(QStringLiteral("Time Mark.."));
    Action("ColoredQuantityAction")->setText(QStringLiteral("Action Colored Quantity"));
}

void TVltMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    auto menu = [this, bar](const char* name, const char* text) {
        QMenu* m = bar->addMenu(QString::fromUtf8(text));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto add = [this](QMenu* m, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            // A name that starts with a hyphen stands for a separator; anything else must be the
            // name of an existing action.
            if (n[0] == '-') m->addSeparator();
            else m->addAction(Action(n));
        }
    };
    QMenu* file = menu("MenuFile", "&File");
    add(file, {"OpenAction", "SaveAsAction", "-", "PreviewAction", "PrintAction", "-", "ExitAction"});
    QMenu* edit = menu("MenuEdit", "Edit");
    add(edit, {"CopyAction"});
    // CopyAction, the single entry here, has no handler, so the whole menu is hidden. The action
    // itself still exists and can be found by name.
    edit->menuAction()->setVisible(false);
    QMenu* view = menu("MenuView", "&View");
    add(view, {"ViewToolbarItem", "ChanPanelItem"});
    QMenu* align = view->addMenu(QStringLiteral("Toolbar alignment"));
    align->setObjectName(QStringLiteral("MenuToolbarAlign"));
    add(align, {"AlignTopItem", "AlignBottomItem", "AlignLeftItem", "AlignRightItem"});
    add(view, {"-", "ZoomAction", "UnZoomAction", "ZoomParamAction", "-"});
    QMenu* dataMenu = menu("MenuData", "&Data");
    add(dataMenu, {"DependAction", "ColorChanAction", "ColorAmountItem", "-", "EventViewAction", "ShadowAction",
               "ShowDeletedAction", "TimeMarksAction", "TestSetupAction", "-", "RefreshAction",
               "RefreshStartAction", "AllAction", "-", "DataInfoAction"});
    QMenu* sets = menu("MenuSets", "&Sets");
    add(sets, {"GroupOrAction", "GroupAndAction", "DeleteFramesAction", "-", "ClearGroupedAction",
               "InvertGroupedAction", "-", "DeleteGroupedAction", "UndeleteAction", "UndeleteFramedAction",
               "InvertDeletedAction", "-", "ShowDataAction", "StatisticAction"});
    QMenu* setup = menu("MenuSetup", "Se&tup");
    add(setup, {"PlotSetupAction", "OptionsAction", "ProtocolAction"});
    QMenu* help = menu("MenuHelp", "&Help");
    add(help, {"HelpLumetraAction", "HelpVeltisAction", "QuickTourAction", "HotKeysAction", "LastChangesAction", "-",
               "AboutAction"});
}

void TVltMain::BuildToolBar() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setWindowTitle(QStringLiteral("Tool bar"));
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    toolBar_->setIconSize(QSize(20, 20));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Qt's own show/hide entry would appear in the window's context menu and hide the bar without
    // changing the mark of ViewToolbarItem, which Shutdown stores as the bar's visibility.
    toolBar_->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, toolBar_);
    toolBar_->addAction(Action("OpenAction"));
    // The save button has no action.
    auto* save = new QToolButton(toolBar_);
    save->setObjectName(QStringLiteral("SaveButton"));
    save->setIcon(Glyph('s'));
    save->setAutoRaise(true);
    toolBar_->addWidget(save);
    for (const char* n : {"-", "DependAction", "ColorChanAction", "ColorAmountAction", "-", "DeleteGroupedAction",
                          "UndeleteAction", "-", "ZoomAction", "UnZoomAction", "ScrollLeftAction",
                          "ScrollRightAction", "-", "TimeMarksAction", "EventViewAction", "ShadowAction", "-",
                          "PlotSetupAction"}) {
        if (n[0] == '-') toolBar_->addSeparator();
        else toolBar_->addAction(Action(n));
    }
    // Stays hidden until StartOnce applies the stored visibility.
    toolBar_->hide();
    // The tool bar's own dragging keeps the menu's alignment items in step.
    auto follow = [this] {
        const char* names[] = {"AlignTopItem", "AlignBottomItem", "AlignLeftItem", "AlignRightItem"};
        // The codes start at 1 and the array at 0. Since setChecked does not emit triggered,
        // marking the item does not call DockToolBar, which would move the bar again in the middle
        // of a drag.
        Action(names[ToolBarAlignOf() - 1])->setChecked(true);
    };
    connect(toolBar_, &QToolBar::topLevelChanged, this, follow);
    connect(toolBar_, &QToolBar::orientationChanged, this, follow);
}

void TVltMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // A window can receive more than one show event, for example after it was hidden, so the
    // counter lets the start-up work run on the first one alone.
    if (startCount_ == 0) StartOnce();
}

void TVltMain::StartOnce() {
    // Counted before anything else, because a message box opened below runs its own event loop,
    // and a show event arriving there must not start the work a second time.
    ++startCount_;
    if (const QScreen* screen = this->screen()) {
        const QRect avail = screen->availableGeometry();
        // Centres the window in the area left free by task bars. With the centre at x = 960, a
        // window 900 wide starts at 960 - 450 = 510.
        move(avail.center() - QPoint(width() / 2, height() / 2));
    }
    Guarded([this] {
        // A file is opened when there is exactly one argument and its extension is a known one. In
        // all other cases the start-up pages are built.
        const bool openArg = arguments_.size() == 1 && IsDataFileExtension(arguments_.front().toStdString());
        if (openArg) OpenDataFile(arguments_.front().toStdString());
        else pages_->BuildStartupSystem();
    });
    const AOptions& options_ = doc_->Options();
    // This part stands outside Guarded, so the controls take over the stored options even if
    // loading the file threw. Because setChecked runs no handler, the panel and the tool bar also
    // need their own setVisible calls.
    channels_->CreateEntries(options_);
    Action("ChanPanelItem")->setChecked(options_.chanPanVisible);
    channels_->setVisible(options_.chanPanVisible);
    Action("ViewToolbarItem")->setChecked(options_.toolBarVisible);
    toolBar_->setVisible(options_.toolBarVisible);
    // Comes after setVisible, as DockToolBar keeps the visibility it finds.
    DockToolBar(options_.toolBarAlign);
    const char* viewNames[] = {"ColorChanAction", "ColorAmountAction", "DependAction"};
    // The array is in the order of the view types. A stored value outside 0 to 2, such as 7, is
    // shown as type 1.
    const int vt = options_.viewType >= 0 && options_.viewType <= 2 ? options_.viewType : 1;
    Action(viewNames[vt])->setChecked(true);
    Action("ColorAmountItem")->setChecked(vt == 1);
    Action("EventViewAction")->setChecked(options_.eventView);
    Action("ShadowAction")->setChecked(options_.shadowHits);
    Action("TimeMarksAction")->setChecked(options_.showTimeMarks);
    Action("ShowDeletedAction")->setChecked(options_.showDeleted);
    // The option is stored the other way round: zoomOff true means an unchecked item.
    Action("ZoomAction")->setChecked(!options_.zoomOff);
    doc_->Options().BuildChannelsText();
    RefreshStatus();
}

void TVltMain::closeEvent(QCloseEvent* e) {
    Shutdown();
    e->accept();
}

// Reads the tool bar and the check marks, so it has to run while those widgets still exist. The
// flag makes the destructor's call after a normal close do nothing, so options and protocol are
// written once.
void TVltMain::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    AOptions& options_ = doc_->Options();
    options_.toolBarAlign = ToolBarAlignOf();
    options_.toolBarVisible = Action("ViewToolbarItem")->isChecked();
    options_.chanPanVisible = Action("ChanPanelItem")->isChecked();
    // The three items exclude one another, so when neither of the first two is checked the type
    // must be 2.
    options_.viewType = Action("ColorChanAction")->isChecked() ? 0 : Action("ColorAmountAction")->isChecked() ? 1 : 2;
    options_.WriteOptions(settings_);
    doc_->Protocol().AddLine("VLT closed");
    // Written last, so that the file also contains the closing line added just above.
    if (options_.writeProtocol) doc_->Protocol().WriteProtocolFile(*prompt_, WriteFolder());
}

void TVltMain::SetViewType(int type) {
    doc_->SetViewType(type);
    Action("ColorAmountItem")->setChecked(type == 1);
}

// The reverse of DockToolBar: turns the area back into the code that is stored. Top, and whatever
// has no case of its own, gives 1.
int TVltMain::ToolBarAlignOf() const {
    switch (toolBarArea(toolBar_)) {
        case Qt::BottomToolBarArea: return 2;
        case Qt::LeftToolBarArea: return 3;
        case Qt::RightToolBarArea: return 4;
        default: return 1;
    }
}

void TVltMain::DockToolBar(int align) {
    static constexpr Qt::ToolBarArea areas[] = {Qt::TopToolBarArea, Qt::BottomToolBarArea, Qt::LeftToolBarArea,
                                                Qt::RightToolBarArea};
    const char* names[] = {"AlignTopItem", "AlignBottomItem", "AlignLeftItem", "AlignRightItem"};
    // A stored code outside the range, such as 0 or 9, docks the bar at the top instead of reading
    // past the array.
    if (align < 1 || align > 4) align = 1;
    // isVisibleTo tells whether the bar would show together with the window; isVisible would be
    // false while the window itself is hidden. The state must be read before removeToolBar, which
    // hides the bar, and is put back after docking.
    const bool visible = toolBar_->isVisibleTo(this);
    removeToolBar(toolBar_);
    addToolBar(areas[align - 1], toolBar_);
    toolBar_->setVisible(visible);
    Action(names[align - 1])->setChecked(true);
}

// Fills the five counter panels; panel 0 belongs to the showStatus callback. It also runs after a
// page has been painted, so it must not cause a page to repaint, or the two would keep calling
// each other.
void TVltMain::RefreshStatus() {
    const StatusTexts t = doc_->StatusBar();
    status_->setPanelText(1, Q(t.hits));
    status_->setPanelText(2, Q(t.events));
    status_->setPanelText(3, Q(t.framed));
    status_->setPanelText(4, Q(t.grouped));
    status_->setPanelText(5, Q(t.deleted));
}

bool TVltMain::OpenDataFile(const std::string& path) {
    const bool ok = pages_->OpenDataFile(path);
    const LMDataSet& ds = doc_->DataSet();
    // A load can succeed and still have stopped early, in which case stoppedAt holds the place.
    // The user is warned, and the part that was read stays loaded.
    if (ok && ds.stoppedAt)
        prompt_->Message(LangText("StrWarning"), LangFormat("StrDataFileStoppedAt", std::to_string(*ds.stoppedAt)),
                         PromptIcon::Warning);
    // A failed load has cleared the data set: the caption no longer names a file.
    setWindowTitle(ok ? QString::fromLatin1(kVltCaption) + QStringLiteral(" - ") + Q(path)
                      : QString::fromLatin1(kVltCaption));
    RefreshStatus();
    return ok;
}

bool TVltMain::SaveDataAs(const std::string& path) {
    // A load that stopped at a damaged record: saving over the file would cut it there.
    const LMDataSet& ds = doc_->DataSet();
    // The question comes up when both conditions hold: the load stopped early and the target is
    // the loaded file itself. Saving to another name goes ahead without asking, and a "no" returns
    // false before anything is written.
    if (ds.stoppedAt && IsLoadedFile(ds, path) &&
        !prompt_->AskYesNo(LangText("StrWarning"), LangFormat("StrAskSaveOntoDamaged", std::to_string(*ds.stoppedAt))))
        return false;
    return doc_->Save(path);
}

QString TVltMain::AskDataFile(bool save) {
    // A function supplied at start-up replaces the dialog. Either way an empty string means that
    // no file was chosen, and the callers then do nothing.
    if (askDataFile_) return askDataFile_(save);
    QFileDialog dlg(this, ui::LangTextQ(save ? "StrSaveDataTitle" : "StrOpenDataTitle"));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening accepts existing files only, while saving must also allow a name that does not exist
    // yet.
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setNameFilters(NameFilters(ui::LangTextQ("StrDataFileFilter")));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().front();
}

void TVltMain::OpenDialog() {
    const QString path = AskDataFile(false);
    if (!path.isEmpty()) OpenDataFile(path.toStdString());
}

void TVltMain::SaveDialog() {
    const QString path = AskDataFile(true);
    if (!path.isEmpty()) SaveDataAs(path.toStdString());
}

void TVltMain::Scroll(bool right) {
    // The tool button shows pressed while the scroll runs.
    auto* tool = qobject_cast<QToolButton*>(
        toolBar_->widgetForAction(Action(right ? "ScrollRightAction" : "ScrollLeftAction")));
    // The bar may have no button for the action, and then the scroll runs without the pressed
    // look.
    if (tool) tool->setDown(true);
    if (right) doc_->ScrollRight();
    else doc_->ScrollLeft();
    if (tool) tool->setDown(false);
}

void TVltMain::ShowHelpTopic(int) {
    // The desktop's viewer opens the help file; it has no topic numbers to jump to.
    if (!helpFile_.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(Q(helpFile_)));
    else prompt_->Message(LangText("TITLE_INFO"), LangText("MSG_HELP_MISSING"), PromptIcon::Information);
}

void TVltMain::Relocalize() {
    // The caption keeps the loaded file's path after the translated name.
    const QString caption = windowTitle();
    const QString name = QString::fromLatin1(kVltCaption);
    ui::LocalizeForm(this);
    // caption is the text from before the translation and windowTitle() the one after it. Cutting
    // the old name off "Name - /d/run" leaves " - /d/run", which is appended to the new name.
    if (caption.startsWith(name + QStringLiteral(" - "))) setWindowTitle(windowTitle() + caption.mid(name.size()));
    RefreshStatus();
}

void TVltMain::ShowOptionsDialog() {
    ATestSetup& s = doc_->Setup();
    bool languageChanged = false;
    // A cancelled form returns false, and then neither the pages nor the language are touched. The
    // form receives the addresses of the four setup values, so the setup must live as long as the
    // form is open.
    if (!ui::ShowOptionsForm(this, Options(), {&s.divV, &s.shiftV, &s.divP, &s.shiftP}, settings_, Prompt(),
                             &languageChanged))
        return;
    // The language comes first, so that the pages and counters built afterwards can use the new
    // texts.
    if (languageChanged) Relocalize();
    pages_->BuildStartupSystem();
    RefreshStatus();
}

void TVltMain::ShowTestSetupDialog() {
    // The document is told about the setup only when the form was accepted.
    if (ui::ShowTestSetupForm(this, doc_->Setup(), Options(), Prompt())) doc_->SetupChanged();
}

// Windows of other parts of the program; each opens nothing until it is built.
void TVltMain::ShowStatistics() { ui::ShowDataStatistic(this, *doc_, Prompt()); }
void TVltMain::ShowDataView() { ui::ShowDataView(this, *doc_, Prompt()); }
void TVltMain::ShowDataInfo() { ui::ShowDataInfo(this, *doc_, Prompt()); }
void TVltMain::ShowDiagramManager() {
    ui::TDiagramManagerForm form(*doc_, !diagramManagerOpened_, this, folder_);
    // The form's second argument is therefore true on the first opening alone. The flag is set
    // before the form runs, so a cancelled first visit counts as well.
    diagramManagerOpened_ = true;
    // Apply wrote the temporary diagram file: the pages are built from it.
    if (ui::ExecPlaced(form, this) == QDialog::Accepted && !form.AppliedPath().empty())
        pages_->BuildSystemFromFile(form.AppliedPath());
}

void TVltMain::ShowZoomDialog() {
    // The time limits are read from the options after the form has been accepted, so the document
    // receives the values as they stand then.
    if (ui::ShowZoomParamForm(this, Options(), Prompt())) doc_->SetTimeWindow(Options().timeFrom, Options().timeTo);
}

void TVltMain::ShowProtocolView() { ui::ShowProtocolView(this, Protocol()); }

void TVltMain::ShowLastChanges() { ui::ShowLastChanges(this, Prompt(), ShippedFile(ui::kLastChangesFileName)); }

void TVltMain::ShowAbout() { ui::ShowVeltisAbout(this); }

// ---------------------------------------------------------------------------------------------

void ShowTopLevelError(const std::string& text) {
    // Goes straight to a message box, since the application object holds no prompt. The active
    // window becomes the parent; if there is none, the box is shown without one.
    ui::MessageBoxRequest r;
    r.text = Q(text);
    r.caption = ui::LangTextQ("StrError");
    r.icon = QMessageBox::Critical;
    ui::ShowMessageBox(r, QApplication::activeWindow());
}

// argc is taken by reference because QApplication keeps referring to it, so the caller's variable
// must live as long as the application.
TVltApplication::TVltApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Qt delivers events through this call, so it is the last catch for handlers that do not run under
// Guarded, such as painting. Exceptions must not travel on into Qt's event loop. After the
// message, false reports the event as not handled and the program continues.
bool TVltApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const ELMData&) {
        ShowTopLevelError(LangText("StrUnknownError"));
    } catch (const std::exception& e) {
        ShowTopLevelError(e.what());
    } catch (...) {
        ShowTopLevelError(LangText("StrUnknownError"));
    }
    return false;
}

}  // namespace ae
