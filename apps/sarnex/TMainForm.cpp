/*
 * Runs the main window of the filter program, whose widgets themselves hold the filter being
 * edited. ReadForm copies them into a FilterForm, which StartRun turns into an AFilter to run and
 * SaveFilterFile writes to disk; LoadFilterFile brings a stored one back through ApplyForm. The
 * controls must exist before ReadSettings fills them, and ReadSettings picks the language file
 * before Relocalize takes texts from it. The work folder is shared by the file dialogs, the run,
 * the report path and the stored settings.
 */
#include "TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QVBoxLayout>

#include "datafiles/AWDiskFile.h"
#include "datafiles/LMDataSet.h"
#include "filter/AFilter.h"
#include "filter/FilterRun.h"
#include "filter/FilterSettingsFile.h"
#include "filter/ui/TFProtocolView.h"
#include "shell/LangText.h"
#include "shell/SettingsStore.h"
#include "shell/ui/DialogKit.h"
#include "shell/ui/LocalizeForm.h"
#include "shell/ui/MessageBoxes.h"
#include "shell/ui/TRadioGroup.h"
#include "shell/ui/TStringGrid.h"

namespace ae {
namespace {

constexpr const char* kKey = kSarnexSettingsKey;

// Qt converts as UTF-8 in both directions, so names and paths with letters outside Latin-1 survive
// the trip through std::string.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QPushButton* Button(const char* name, const char* text, QWidget* parent) { return ui::NamedButton(parent, name, text); }
QLineEdit* Edit(const char* name, QWidget* parent) { return ui::NamedEdit(parent, name); }
QLabel* Label(const char* name, const char* text, QWidget* parent) { return ui::NamedLabel(parent, name, text); }
QCheckBox* Check(const char* name, const char* text, QWidget* parent) { return ui::NamedCheck(parent, name, text); }
QGroupBox* Group(const char* name, const char* text, QWidget* parent) { return ui::NamedGroup(parent, name, text); }

// Room for the longest parameter name in a grid cell.
int NameColumnWidth(const ui::TStringGrid* g) {
    int widest = 0;
    for (const char* name : kFilterParamNames) widest = std::max(widest, g->fontMetrics().horizontalAdvance(QString::fromLatin1(name)));
    return widest + 12;  // cell margins and grid line
}

// Rows (and the title row) as tall as the text needs, and room for the title row and `rows`
// data rows.
void ShowRows(ui::TStringGrid* g, int rows) {
    // With a font 16 pixels high a row takes 24, and a grid asked for 4 data rows becomes 24 * 5 =
    // 120 pixels high plus its frame at top and bottom. The height is fixed, so further rows are
    // reached by scrolling.
    const int rowHeight = g->fontMetrics().height() + 8;
    g->verticalHeader()->setDefaultSectionSize(rowHeight);
    g->verticalHeader()->setMinimumSectionSize(rowHeight);
    g->horizontalHeader()->setFixedHeight(rowHeight);
    g->setFixedHeight(rowHeight * (rows + 1) + 2 * g->frameWidth());
}

// Row 0 holds the column titles and is left out, so grid row 1 becomes rows[0]. Blank rows are
// kept, and the texts are passed on as typed, without a check. Note that cell() takes the column
// first.
FilterGrid GridCells(const ui::TStringGrid* g) {
    FilterGrid rows;
    for (int r = 1; r < g->gridRowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < g->colCount(); ++c) row.push_back(S(g->cell(c, r)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The grid gets a title row and at least one data row: 3 stored rows give 4 grid rows, none give 2
// with the second blank. Cells for which `rows` has no value are emptied, so nothing of the filter
// shown before stays behind.
void SetGridCells(ui::TStringGrid* g, const FilterGrid& rows) {
    g->setGridRowCount(1 + std::max<int>(1, static_cast<int>(rows.size())));
    for (int r = 1; r < g->gridRowCount(); ++r) {
        for (int c = 0; c < g->colCount(); ++c) {
            const auto ri = static_cast<std::size_t>(r - 1), ci = static_cast<std::size_t>(c);
            g->setCell(c, r, ri < rows.size() && ci < rows[ri].size() ? Q(rows[ri][ci]) : QString());
        }
    }
}

// Delphi-style "desc|pattern|…" is kept in the language file as Qt's "desc (patterns);;…".
QStringList FileTypes(const char* key) { return ui::LangTextQ(key).split(QStringLiteral(";;")); }

}  // namespace

// ReadSettings comes before Relocalize because it chooses the language file, and BuildTray comes
// before it so that the tray menu already exists when the texts are set.
TMainForm::TMainForm(SettingsStore& settings, QWidget* parent) : QMainWindow(parent), settings_(settings) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("AE Sarnel"));
    BuildControls();
    ReadSettings();
    setAcceptDrops(true);
    BuildTray();
    Relocalize();
}

TMainForm::~TMainForm() = default;

// Creates the widgets, gives them their starting values and connects them. Widgets belong to their
// Qt parents, so the member pointers own nothing. Starting values are mostly set before the
// matching connection is made, which is why the dependent controls are brought into line by direct
// calls to OnDatasets and UpdateReportControls.
void TMainForm::BuildControls() {
    auto* central = new QWidget(this);
    // Laid out in three columns so that the whole form fits a 1366 x 768 screen; it scrolls
    // only on screens smaller than that.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollMain"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the form grow with the window; otherwise the scroll area would leave it at its
    // preferred size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(central);
    setCentralWidget(scroll);
    auto* top = new QGridLayout(central);
    auto* left = new QVBoxLayout;
    auto* middle = new QVBoxLayout;
    auto* right = new QVBoxLayout;

    // files
    auto* files = new QGridLayout;
    auto* bSource = Button("ButtonSource", "Source", central);
    auto* bDest = Button("ButtonDestination", "Destination", central);
    editSource_ = Edit("EditSourceFile", central);
    editDest_ = Edit("EditPostFile", central);
    buttonStart_ = Button("ButtonStart", "&Start", central);
    progress_ = new QProgressBar(central);
    progress_->setObjectName(QStringLiteral("ProgressRun"));
    progress_->setValue(0);
    files->addWidget(bSource, 0, 0);
    files->addWidget(editSource_, 0, 1);
    files->addWidget(bDest, 1, 0);
    files->addWidget(editDest_, 1, 1);
    files->addWidget(buttonStart_, 0, 2, 2, 1);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Label("LabelFilterName", "Filter Name and Description:", central));
    editName_ = Edit("EditFilterName", central);
    editName_->setText(QStringLiteral("New filter"));
    nameRow->addWidget(editName_, 1);
    files->addLayout(nameRow, 2, 0, 1, 2);
    progress_->setMinimumWidth(180);
    files->addWidget(progress_, 2, 2);
    files->setColumnStretch(1, 1);
    top->addLayout(files, 0, 0, 1, 3);
    connect(bSource, &QPushButton::clicked, this, [this] { PickDataFile(editSource_, false, "MSG_SRC_NAME"); });
    connect(bDest, &QPushButton::clicked, this, [this] { PickDataFile(editDest_, true, "MSG_DST_NAME"); });
    connect(buttonStart_, &QPushButton::clicked, this, &TMainForm::StartRun);
    // The action is in no menu, so it has to be added to the window itself for F9 to work.
    auto* run = new QAction(this);
    run->setShortcut(QKeySequence(Qt::Key_F9));
    addAction(run);
    connect(run, &QAction::triggered, this, &TMainForm::StartRun);

    // windows
    gridMenu_ = new QMenu(this);
    gridMenu_->setObjectName(QStringLiteral("PopupGrid"));
    QAction* clear = gridMenu_->addAction(QStringLiteral("&Clear"), this, &TMainForm::ClearWindows);
    clear->setObjectName(QStringLiteral("MenuClear"));
    clear->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
    clear->setShortcutContext(Qt::WindowShortcut);
    // The popup menu is closed most of the time; adding the action to the window too makes
    // Ctrl+Shift+Del work without opening it.
    addAction(clear);

    auto* windows = Group("GroupWindows", "Filter Windows and the Relationship Between Windows ", central);
    auto* wl = new QGridLayout(windows);
    static const char* const kGridNames[] = {"GridA", "GridB", "GridC", "GridD"};
    static const char* const kJoinNames[] = {"BoxDepA", "BoxDepB", "BoxDepC", "BoxDepD"};
    static const char* const kJoinTexts[] = {"Join A with \"AND\"", "Join B with \"AND\"", "Join C with \"AND\"",
                                             "Join D with \"AND\""};
    // Windows 0 to 2 are the min–max grids and stand side by side, each with its grid in layout
    // row 1 and its check in row 2. Window 3 has the equation columns and spans all three layout
    // columns: label in row 3, grid in row 4, check in row 5. Other methods rely on this order
    // when they treat index 3 apart.
    for (int w = 0; w < 4; ++w) {
        auto* g = new ui::TStringGrid(w == 3 ? kEquationColumns : kMinMaxColumns, 2, 1, windows);
        g->setObjectName(QString::fromLatin1(kGridNames[w]));
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scroll area Qt reports the position in viewport coordinates, so the viewport has
        // to map it; the grid itself would be off by its headers and frame.
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& p) { gridMenu_->popup(g->viewport()->mapToGlobal(p)); });
        // Sends the grid's events through eventFilter first, which refits the columns on a resize
        // and catches Ctrl+F1.
        g->installEventFilter(this);
        // Room for four data rows is kept from the start, though the grid begins with one, so the
        // layout does not move as rows are added.
        ShowRows(g, 4);
        auto* j = Check(kJoinNames[w], kJoinTexts[w], windows);
        grids_[static_cast<std::size_t>(w)] = g;
        joins_[static_cast<std::size_t>(w)] = j;
        const int col = w == 3 ? 0 : w;
        const int row = w == 3 ? 3 : 0;  // below the three min–max windows and their checks
        if (w == 3) wl->addWidget(Label("LabelD", " D (Correlation) ", windows), row, col, 1, 3);
        wl->addWidget(g, row + 1, col, 1, w == 3 ? 3 : 1);
        wl->addWidget(j, row + 2, col, 1, w == 3 ? 3 : 1);
    }
    left->addWidget(windows);

    // relationship
    auto* rel = Group("GroupRelation", " Windows Relationship ", central);
    auto* rl = new QHBoxLayout(rel);
    // One column with a title row and four expression rows; expression scope s therefore lives in
    // grid row s + 1.
    gridExpr_ = new ui::TStringGrid(1, 5, 1, rel);
    gridExpr_->setObjectName(QStringLiteral("GridExpressions"));
    gridExpr_->setRowKeys(false);
    gridExpr_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ShowRows(gridExpr_, 4);
    // The scope labels stand beside the title row and the four expression rows.
    auto* scopes = new QVBoxLayout;
    scopes->setSpacing(0);
    // The margins match the grid's frame and the labels have the height of its rows, so each label
    // lines up with its row.
    scopes->setContentsMargins(0, gridExpr_->frameWidth(), 0, gridExpr_->frameWidth());
    static const char* const kScopeNames[] = {"LabelScope", "LabelScope0", "LabelScope1", "LabelScope2", "LabelScope3"};
    static const char* const kScopeTexts[] = {"Filter scope", "All hits", "Second hit", "Third hit", "Any hit"};
    for (int s = 0; s < 5; ++s) {
        auto* l = Label(kScopeNames[s], kScopeTexts[s], rel);
        // The heading and "All hits" (s of 0 and 1) are enabled and the other three labels are
        // drawn grey. This concerns the labels alone and leaves the grid's cells as they are.
        l->setEnabled(s <= 1);
        l->setFixedHeight(gridExpr_->verticalHeader()->defaultSectionSize());  // the title row's too
        scopes->addWidget(l);
    }
    rl->addLayout(scopes);
    rl->addWidget(gridExpr_, 1, Qt::AlignTop);
    left->addWidget(rel);
    left->addStretch(1);

    // type and datasets
    radioType_ = new ui::TRadioGroup(QStringLiteral(" Filtration-Type  "),
                                     {QStringLiteral("Included"), QStringLiteral("Excluded")}, central);
    radioType_->setObjectName(QStringLiteral("RadioGroupType"));
    radioType_->setItemIndex(0);
    radioType_->setColumns(2);
    middle->addWidget(radioType_);

    auto* ds = new QWidget(central);
    auto* dl = new QVBoxLayout(ds);
    dl->setContentsMargins(0, 0, 0, 0);
    radioDatasets_ = new ui::TRadioGroup(
        QStringLiteral(" Datasets  "),
        {QStringLiteral("As Hits"), QStringLiteral("As First Hits (Events)"), QStringLiteral("As Mechanical Interferences")},
        ds);
    radioDatasets_->setObjectName(QStringLiteral("RadioGroupEventType"));
    radioDatasets_->setItemIndex(0);
    dl->addWidget(radioDatasets_);
    // A group of two labelled time fields: label name, label text, edit name, twice.
    using FieldNames = std::array<const char*, 6>;
    // The two edits are handed back through the reference parameters, so the members are set as a
    // side effect. In `f`, entries 0 to 2 are the label name, label text and edit name of the
    // first field, entries 3 to 5 those of the second. The group gets `ds` as its parent.
    auto timeGroup = [ds](const char* name, const char* title, const FieldNames& f, QLineEdit*& first,
                          QLineEdit*& second) {
        auto* g = Group(name, title, ds);
        auto* gl = new QGridLayout(g);
        first = Edit(f[2], g);
        second = Edit(f[5], g);
        gl->addWidget(Label(f[0], f[1], g), 0, 0);
        gl->addWidget(first, 0, 1);
        gl->addWidget(Label(f[3], f[4], g), 1, 0);
        gl->addWidget(second, 1, 1);
        return g;
    };
    dl->addWidget(timeGroup("GroupEvents", " First Hits (Events) ",
                            {"LabelMPT", "MPT, us:", "EditMPT", "LabelLOCK", "LOCK, us :", "EditLOCK"}, editMPT_,
                            editLOCK_));
    dl->addWidget(timeGroup("GroupMech", " Mechanical Interferences ",
                            {"LabelBack", "Back, us:", "EditBackWard", "LabelForward", "Forward, us:", "EditForward"},
                            editBack_, editForward_));
    middle->addWidget(ds);
    connect(radioDatasets_, &ui::TRadioGroup::itemClicked, this, &TMainForm::OnDatasets);
    // The first choice was set before the connection existed, so the time fields are put into the
    // matching state by hand.
    OnDatasets(0);

    // options
    auto* opt = Group("GroupOptions", " Options  ", central);
    auto* ol = new QVBoxLayout(opt);
    checkTDP_ = Check("CheckBoxTDP", "Delete Parametric", opt);
    checkTR_ = Check("CheckBoxTR", "Delete TR", opt);
    checkEOT_ = Check("CheckBoxEOT", "Smart End of Time", opt);
    // The user cannot change this box, but ReadForm still reads it and ApplyForm still sets it, so
    // a value from a loaded filter is carried into runs and saved files.
    checkEOT_->setEnabled(false);
    auto* noise = Check("CheckBoxNoise", "Delete Noise", opt);
    noise->setEnabled(false);
    auto* sys = Check("CheckBoxSystem", "Delete System", opt);
    sys->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(checkTDP_), static_cast<QWidget*>(checkTR_),
                       static_cast<QWidget*>(checkEOT_), static_cast<QWidget*>(noise), static_cast<QWidget*>(sys)})
        ol->addWidget(w);
    middle->addWidget(opt);
    middle->addStretch(1);

    // report
    auto* rep = Group("GroupReport", " Report ", central);
    auto* pl = new QGridLayout(rep);
    checkReport_ = Check("CheckBoxReport", "Make report file", rep);
    checkReport_->setChecked(true);
    radioReport_ = new ui::TRadioGroup(
        QStringLiteral(" Report file "), {QStringLiteral("Report file in each folder"), QStringLiteral("Common report file")},
        rep);
    radioReport_->setObjectName(QStringLiteral("RadioGroupReport"));
    radioReport_->setItemIndex(0);
    labelReportFolder_ = Label("LabelReportFolder", "Report folder", rep);
    editReportFolder_ = Edit("EditReportFolder", rep);
    buttonReportFolder_ = Button("ButtonReportFolder", "...", rep);
    auto* view = Button("ButtonReportView", "&Report View", rep);
    pl->addWidget(checkReport_, 0, 0, 1, 2);
    pl->addWidget(radioReport_, 1, 0, 1, 2);
    pl->addWidget(labelReportFolder_, 2, 0, 1, 2);
    pl->addWidget(editReportFolder_, 3, 0);
    pl->addWidget(buttonReportFolder_, 3, 1);
    pl->addWidget(view, 4, 0, 1, 2);
    right->addWidget(rep);
    // `toggled` also fires when code changes the box, as ReadSettings does, while the placement
    // handler below passes false. The argument tells UpdateReportControls which of the two
    // controls asked, and the folder field depends on it.
    connect(checkReport_, &QCheckBox::toggled, this, [this] { UpdateReportControls(true); });
    connect(radioReport_, &ui::TRadioGroup::itemClicked, this, [this] { UpdateReportControls(false); });
    connect(buttonReportFolder_, &QPushButton::clicked, this, &TMainForm::ChooseReportFolder);
    connect(view, &QPushButton::clicked, this, [this] { OpenReportViewer(true); });

    // filters
    auto* flt = Group("GroupFilters", " Filters ", central);
    auto* fl = new QHBoxLayout(flt);
    auto* bOpen = Button("ButtonOpen", "&Open", flt);
    auto* bSave = Button("ButtonSave", "&Save", flt);
    auto* bSaveAs = Button("ButtonSaveAs", "&Save as", flt);
    fl->addWidget(bOpen);
    fl->addWidget(bSave);
    fl->addWidget(bSaveAs);
    right->addWidget(flt);
    connect(bOpen, &QPushButton::clicked, this, &TMainForm::OpenFilter);
    connect(bSave, &QPushButton::clicked, this, &TMainForm::SaveFilter);
    connect(bSaveAs, &QPushButton::clicked, this, &TMainForm::SaveFilterAs);

    // common
    auto* com = Group("GroupCommon", " Common options ", central);
    auto* cl = new QVBoxLayout(com);
    checkSaveFolder_ = Check("CheckBoxSaveFolder", "Save work folder", com);
    checkSaveFolder_->setChecked(true);
    checkSaveConfig_ = Check("CheckBoxSaveConfig", "Save configuration on exit", com);
    checkSaveConfig_->setChecked(true);
    radioLanguage_ = new ui::TRadioGroup(QStringLiteral(" Language "),
                                         {QStringLiteral("English"), QStringLiteral("Russian")}, com);
    radioLanguage_->setObjectName(QStringLiteral("RadioGroupLanguage"));
    radioLanguage_->setItemIndex(0);
    cl->addWidget(checkSaveFolder_);
    cl->addWidget(checkSaveConfig_);
    cl->addWidget(radioLanguage_);
    right->addWidget(com);
    // While ReadSettings runs, a change of this group must not reach SetLanguage: that ends in
    // SaveSettings, which would write the controls back before all stored values had been read
    // into them.
    connect(radioLanguage_, &ui::TRadioGroup::itemClicked, this, [this](int i) {
        if (!loading_) SetLanguage(i);
    });

    // buttons
    auto* buttons = new QGridLayout;
    auto* help = Button("ButtonHelp", "&Help", central);
    auto* about = Button("ButtonAbout", "&About", central);
    auto* hide = Button("ButtonHide", " H&ide", central);
    auto* exit = Button("ButtonExit", " &Exit", central);
    buttons->addWidget(help, 0, 0);
    buttons->addWidget(about, 0, 1);
    buttons->addWidget(hide, 1, 0);
    buttons->addWidget(exit, 1, 1);
    right->addStretch(1);
    right->addLayout(buttons);
    top->addLayout(left, 1, 0);
    top->addLayout(middle, 1, 1);
    top->addLayout(right, 1, 2);
    top->setColumnStretch(0, 1);
    connect(help, &QPushButton::clicked, this, &TMainForm::ShowHelp);
    connect(about, &QPushButton::clicked, this, &TMainForm::ShowAbout);
    connect(hide, &QPushButton::clicked, this, [this] {
        // Without a notification area a hidden window could not be brought back.
        if (tray_) this->hide();
        else showMinimized();
    });
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    auto* helpKey = new QAction(this);
    helpKey->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(helpKey);
    // The flag works once: a help request that arrives while it is set clears it and shows
    // nothing, and the next F1 opens the help.
    connect(helpKey, &QAction::triggered, this, [this] {
        if (suppressHelp_) suppressHelp_ = false;
        else ShowHelp();
    });
    UpdateReportControls(true);
}

// The menu is built in any case, but without a notification area the method returns early and
// tray_ stays null. The Hide button and closeEvent test for that, and new code using tray_ has to
// do the same.
void TMainForm::BuildTray() {
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("PopupTray"));
    restore_ = trayMenu_->addAction(QStringLiteral("&Restore"), this, [this] {
        show();
        raise();
    });
    restore_->setObjectName(QStringLiteral("MenuRestore"));
    restore_->setEnabled(false);
    QAction* exit = trayMenu_->addAction(QStringLiteral("&Exit"), this, &QWidget::close);
    exit->setObjectName(QStringLiteral("MenuTrayExit"));
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    tray_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
    tray_->setToolTip(QStringLiteral("AE Sarnel"));
    // The menu is not attached to the icon, so a single or context click opens it by hand at the
    // mouse pointer, with Restore enabled first. A double click skips the menu and shows the
    // window directly.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick) {
            restore_->setEnabled(false);
            show();
        } else if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::Context) {
            restore_->setEnabled(true);
            trayMenu_->popup(QCursor::pos());
        }
    });
    tray_->show();
}

// Takes a snapshot of the controls for a run, for saving, or as the base of a load. Nothing is
// checked here: the times and grid cells stay text as typed, and complaints about them come from
// the code that receives the form.
FilterForm TMainForm::ReadForm() const {
    FilterForm f;
    f.name = S(editName_->text());
    f.source = S(editSource_->text());
    f.destination = S(editDest_->text());
    // A negative index, which stands for no button, becomes 0, so the form carries the first
    // choice instead.
    f.filterType = std::max(0, radioType_->itemIndex());
    f.treatment = std::max(0, radioDatasets_->itemIndex());
    f.mpt = S(editMPT_->text());
    f.lock = S(editLOCK_->text());
    f.forward = S(editForward_->text());
    f.back = S(editBack_->text());
    f.deleteParametric = checkTDP_->isChecked();
    f.deleteTR = checkTR_->isChecked();
    f.smartEndOfTime = checkEOT_->isChecked();
    for (std::size_t w = 0; w < 3; ++w) f.minMax[w] = GridCells(grids_[w]);
    f.equation = GridCells(grids_[3]);
    for (std::size_t w = 0; w < 4; ++w) f.joinAnd[w] = joins_[w]->isChecked();
    // Row 0 is the title, so scope 0 is read from row 1. ApplyForm uses the same shift, and the
    // two must stay in step.
    for (int s = 0; s < kExpressionScopes; ++s) f.expressions[static_cast<std::size_t>(s)] = S(gridExpr_->cell(0, s + 1));
    return f;
}

// Puts the values of a form into the controls, using the same grid order and row shift as
// ReadForm. The source and destination fields are not touched, so loading a filter leaves the
// chosen data files in place.
void TMainForm::ApplyForm(const FilterForm& f) {
    editName_->setText(Q(f.name));
    radioType_->setItemIndex(f.filterType);
    // The treatment is set before the time texts below. OnDatasets empties the fields that do not
    // belong to the chosen treatment, so if it ran after them it could wipe times that were just
    // filled in.
    if (radioDatasets_->itemIndex() != f.treatment) radioDatasets_->setItemIndex(f.treatment);
    editMPT_->setText(Q(f.mpt));
    editLOCK_->setText(Q(f.lock));
    editForward_->setText(Q(f.forward));
    editBack_->setText(Q(f.back));
    checkTDP_->setChecked(f.deleteParametric);
    checkEOT_->setChecked(f.smartEndOfTime);
    for (std::size_t w = 0; w < 3; ++w) SetGridCells(grids_[w], f.minMax[w]);
    SetGridCells(grids_[3], f.equation);
    for (std::size_t w = 0; w < 4; ++w) joins_[w]->setChecked(f.joinAnd[w]);
    for (int s = 0; s < kExpressionScopes; ++s) gridExpr_->setCell(0, s + 1, Q(f.expressions[static_cast<std::size_t>(s)]));
}

// At most one pair of time fields is enabled. A pair that does not apply is also emptied, so
// ReadForm returns empty texts for it and no stale time gets into a run or a saved filter.
// Choosing the earlier treatment again does not bring the typed times back.
void TMainForm::OnDatasets(int index) {
    const bool events = index == kTreatEvents, mech = index == kTreatInterference;
    for (QLineEdit* e : {editMPT_, editLOCK_}) {
        e->setEnabled(events);
        if (!events) e->clear();
    }
    for (QLineEdit* e : {editBack_, editForward_}) {
        e->setEnabled(mech);
        if (!mech) e->clear();
    }
}

// With the report on and a file in each folder chosen, a call with true enables the folder field
// and a call with false disables it; the label and the browse button are off in both cases. With a
// common file all three are on, and with the report off all three are off.
void TMainForm::UpdateReportControls(bool fromMakeReport) {
    const bool make = checkReport_->isChecked();
    // Index 1 is "Common report file"; StartRun, ReportFilePath and the settings test the same
    // number, so the order of the two choices must not change.
    const bool common = make && radioReport_->itemIndex() == 1;
    radioReport_->setEnabled(make);
    // "Make report file" enables the folder field whatever the placement; the placement
    // choice then enables it for a common report file only.
    editReportFolder_->setEnabled(fromMakeReport ? make : common);
    labelReportFolder_->setEnabled(common);
    buttonReportFolder_->setEnabled(common);
}

// Writes row 0 of the grids in the current language, then refits the columns. The title arrays
// must have at least as many entries as their grids have columns, because the loop is bounded by
// the grid alone.
void TMainForm::SetGridTitles() {
    const QString minMax[] = {ui::LangTextQ("MSG_PAR"), ui::LangTextQ("MSG_MIN"), ui::LangTextQ("MSG_MAX")};
    const QString eq[] = {ui::LangTextQ("MSG_PAR_Y"), QStringLiteral("="), QStringLiteral("a *"),
                          ui::LangTextQ("MSG_PAR_X"), QStringLiteral("+ b")};
    for (int w = 0; w < 4; ++w) {
        auto* g = grids_[static_cast<std::size_t>(w)];
        for (int c = 0; c < g->colCount(); ++c) g->setCell(c, 0, w == 3 ? eq[c] : minMax[c]);
    }
    FitGridColumns();
    gridExpr_->setCell(0, 0, ui::LangTextQ("MSG_EXPR"));
    gridExpr_->horizontalHeader()->setStretchLastSection(true);
}

// The window grids share their width among the columns in fixed proportions.
void TMainForm::FitGridColumns() {
    // The min–max shares add up to 0.862 and the equation shares to 0.908, so a strip at the right
    // stays free. At a width of 300 the min–max columns get 112, 72 and 72 pixels, fractions cut
    // off.
    static const double kMinMaxWidths[] = {0.376, 0.243, 0.243};
    static const double kEqWidths[] = {0.249, 0.068, 0.171, 0.249, 0.171};
    for (int w = 0; w < 4; ++w) {
        auto* g = grids_[static_cast<std::size_t>(w)];
        // The viewport follows the grid's own size only after this resize event.
        const int width = g->maximumViewportSize().width() - g->verticalHeader()->width();
        for (int c = 0; c < g->colCount(); ++c)
            g->setColumnWidth(c, static_cast<int>(width * (w == 3 ? kEqWidths[c] : kMinMaxWidths[c])));
        // A parameter column never clips a parameter name; the value columns give way.
        if (w < 3 && g->columnWidth(0) < NameColumnWidth(g)) {
            // The three columns together keep their share of 0.862. At a width of 300 that is 258
            // pixels; if the names need 130, the remaining 128 are split into 64 and 64. An odd
            // pixel goes to the last column, and the rest never falls below 0 in a very narrow
            // grid.
            const int rest = std::max(0, static_cast<int>(width * 0.862) - NameColumnWidth(g));
            g->setColumnWidth(0, NameColumnWidth(g));
            g->setColumnWidth(1, rest / 2);
            g->setColumnWidth(2, rest - rest / 2);
        }
    }
}

// Runs at start, after a language change and whenever the window becomes active, so it must be
// harmless to repeat. LocalizeForm comes first and the grid titles after it, as they are put
// together from separate language keys.
void TMainForm::Relocalize() {
    ui::LocalizeForm(this, ui::LocalizeScope::Filter);
    SetGridTitles();
    // Only an empty main expression gets the default, so a typed one is never replaced.
    if (gridExpr_->cell(0, 1).isEmpty()) gridExpr_->setCell(0, 1, QStringLiteral("A"));
}

// The size at which the whole form shows, cut to what the screen can hold. It needs BuildControls
// to have made the scroll area the central widget. If no screen is known, the form's preferred
// size is returned uncut.
QSize TMainForm::FittingSize() const {
    auto* scroll = qobject_cast<QScrollArea*>(centralWidget());
    QSize want = scroll->widget()->sizeHint();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return want;
    const QSize room = screen->availableGeometry().size() - QSize(16, 48);  // frame and title bar
    // A scroll bar takes room from the other direction, so the widening is done before the width
    // is tested. For a form of 1300 x 800, room of 1350 x 680 and bars of 16 pixels, the width
    // becomes 1316, which still fits, and the result is 1316 x 680. A form 1340 wide would reach
    // 1356 and get the horizontal bar as well.
    if (want.height() > room.height()) want.rwidth() += scroll->verticalScrollBar()->sizeHint().width();
    if (want.width() > room.width()) want.rheight() += scroll->horizontalScrollBar()->sizeHint().height();
    return want.boundedTo(room);
}

void TMainForm::changeEvent(QEvent* event) {
    // The event arrives both when the window gains and when it loses activation; the second test
    // keeps the gain. Closing a dialog usually brings one too, so the texts are often set again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Relocalize();
    QMainWindow::changeEvent(event);
}

// The base class handles the event first. Grids that the layout resizes afterwards are fitted
// again through eventFilter.
void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    SetGridTitles();
}

// Sees the events of the four window grids before the grids do. A resize is passed on after the
// columns are fitted, while a Ctrl+F1 that opens the parameter list is consumed by returning true.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && qobject_cast<ui::TStringGrid*>(watched)) FitGridColumns();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* grid = qobject_cast<ui::TStringGrid*>(watched);
        if (grid && key->key() == Qt::Key_F1 && (key->modifiers() & Qt::ControlModifier)) {
            const int col = grid->currentColumn();
            // These are the columns that hold parameter names: the first in every window, and in
            // window D also column 3, the X parameter. Elsewhere Ctrl+F1 goes on to normal
            // handling.
            if (col == 0 || (grid == grids_[3] && col == 3)) {
                // The help request of this key press is ignored, and only that one.
                suppressHelp_ = true;
                LookupParameter(grid);
                suppressHelp_ = false;
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Offers the filter's parameter names and puts the chosen one into the current cell. The caller
// has to make sure that the current column is one for names, since only the row is tested here.
void TMainForm::LookupParameter(ui::TStringGrid* grid) {
    ui::ChoiceDialogDesc lookup;
    lookup.caption = ui::LangTextQ("MSG_PARAMS_LOOKUP");
    for (const char* name : kFilterParamNames) lookup.items << QString::fromLatin1(name);
    // "Time" is preselected. indexOf gives -1 for a name not in the list, and the first item is
    // taken then.
    lookup.initial = std::max(0, static_cast<int>(lookup.items.indexOf(QStringLiteral("Time"))));
    lookup.groupCaption = QStringLiteral(" All parameters ");
    lookup.columns = 2;
    lookup.withCancel = true;
    lookup.section = "FParamLookup";
    const int chosen = ui::ShowChoiceDialog(lookup, this);
    // A result outside the list leaves the cell unchanged, and so does a current row of 0 or
    // below, which protects the column titles.
    if (chosen >= 0 && chosen < lookup.items.size() && grid->currentGridRow() >= 1)
        grid->setCell(grid->currentColumn(), grid->currentGridRow(), lookup.items[chosen]);
}

// Leaves each window with its titles and one blank row, and empties the four expressions. The
// joins, times and options stay. As Relocalize fills an empty main expression, "A" returns there
// the next time the window is activated.
void TMainForm::ClearWindows() {
    for (auto* g : grids_) {
        g->setGridRowCount(2);
        for (int c = 0; c < g->colCount(); ++c) g->setCell(c, 1, QString());
    }
    for (int s = 1; s <= 4; ++s) gridExpr_->setCell(0, s, QString());
}

void TMainForm::Info(const QString& text, const char* captionKey) {
    ui::MessageBoxWithText(text, captionKey, QMessageBox::Information, QMessageBox::Ok, this);
}

// Expects the file arguments without the program name, because more than one entry is refused. A
// single one is judged by its extension alone and becomes the source file; an empty list does
// nothing.
void TMainForm::AcceptCommandLine(const QStringList& args) {
    if (args.size() > 1) {
        ui::MessageBoxByKeys("MSG_TOO_MANY_PARAM", "TITLE_ATTEN", QMessageBox::Information, QMessageBox::Ok, this);
    } else if (args.size() == 1) {
        if (IsDataFileExtension(S(args[0]))) editSource_->setText(args[0]);
        else ui::MessageBoxByKeys("MSG_NO_REGIST_FILE", "TITLE_ATTEN", QMessageBox::Information, QMessageBox::Ok, this);
    }
}

// The count is checked here first so that a drop gets its own message; a single file then follows
// the same path as a command-line argument.
void TMainForm::AcceptDroppedFiles(const QStringList& paths) {
    if (paths.size() > 1) {
        ui::MessageBoxByKeys("MSG_DRAG_ONE_FILE", "TITLE_ATTEN", QMessageBox::Information, QMessageBox::Ok, this);
    } else if (paths.size() == 1) {
        AcceptCommandLine(paths);
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers a drop only if the drag was accepted on entry, so anything without URLs is
    // turned away here.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    QStringList paths;
    // A URL that is not a local file becomes an empty string but still counts towards the number
    // of paths.
    for (const QUrl& u : event->mimeData()->urls()) paths << u.toLocalFile();
    event->acceptProposedAction();
    AcceptDroppedFiles(paths);
}

// Builds the filter from the form and runs it, reporting progress on the bar. The handlers show
// their message and fall through, so the cursor and the bar are reset after a success and after a
// reported error alike.
void TMainForm::StartRun() {
    buttonStart_->setCursor(Qt::WaitCursor);
    try {
        // Made inside the try block so that an EFilter thrown for the entered values ends in a
        // message box. The filter gets a snapshot, not the widgets.
        AFilter filter(ReadForm());
        FilterRunOptions o;
        o.workFolder = S(workFolder_);
        o.report.makeReport = checkReport_->isChecked();
        o.report.commonFile = radioReport_->itemIndex() == 1;
        o.report.folder = S(editReportFolder_->text());
        o.programFolder = WritableFolder();
        // The prompt and the bar are locals that RunFilter is given for the length of the call, so
        // they must be declared before it and in the same block.
        ui::QtUserPrompt prompt(this);
        ui::BarProgress bar(progress_);
        RunFilter(filter, o, prompt, &bar);
    } catch (const EFilter& e) {
        ui::MessageBoxWithText(QString::fromStdString(e.what()), "TITLE_ERROR", QMessageBox::Critical,
                               QMessageBox::Ok, this);
    } catch (const ELMData& e) {
        ui::MessageBoxWithText(Q(DataErrorText(e)), "TITLE_ERROR", QMessageBox::Critical, QMessageBox::Ok, this);
    } catch (const std::exception& e) {
        ui::MessageBoxWithText(QString::fromStdString(e.what()), "TITLE_ERROR", QMessageBox::Critical,
                               QMessageBox::Ok, this);
    }
    buttonStart_->unsetCursor();
    progress_->setValue(0);
}

// The form starts with what is on screen, so whatever the loader leaves untouched is put back as
// it was. The loader's text is shown on success and failure alike.
bool TMainForm::LoadFilterFile(const QString& path) {
    FilterForm form = ReadForm();
    const FilterLoadResult r = LoadFilterSettings(S(path), form);
    // A missing file or a wrong format leaves the controls alone. Any other status applies the
    // form even if it does not count as ok, but the path is remembered for Save only when it does.
    if (r.status != FilterLoadStatus::kNotFound && r.status != FilterLoadStatus::kInvalidFormat) ApplyForm(form);
    if (r.ok()) filterFile_ = path;
    Info(Q(r.text), r.captionKey.c_str());
    return r.ok();
}

// Returns false after showing the reason when an EFilter is thrown; the confirmation with the path
// appears only after the settings have been written.
bool TMainForm::SaveFilterFile(const QString& path) {
    try {
        SaveFilterSettings(ReadForm(), S(path), ShortDateText());
    } catch (const EFilter& e) {
        ui::MessageBoxWithText(QString::fromStdString(e.what()), "TITLE_ERROR", QMessageBox::Critical,
                               QMessageBox::Ok, this);
        return false;
    }
    Info(ui::LangFormatQ("MSG_Filter_file_saved", path), "TITLE_INFO");
    return true;
}

void TMainForm::OpenFilter() {
    QFileDialog dlg(this, ui::LangTextQ("MSG_OPEN_FILTER"), workFolder_);
    dlg.setNameFilters(FileTypes("MSG_XML_FILE_TYPES"));
    dlg.setDefaultSuffix(QStringLiteral("xml"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    // The folder is taken over before the file is read, so the next dialog opens there even if the
    // load fails.
    workFolder_ = dlg.directory().absolutePath();
    LoadFilterFile(dlg.selectedFiles().front());
}

void TMainForm::SaveFilter() {
    // The path is empty until a filter has been loaded successfully, and then there is no file to
    // write to without asking.
    if (filterFile_.isEmpty()) SaveFilterAs();
    else SaveFilterFile(filterFile_);
}

void TMainForm::SaveFilterAs() {
    QFileDialog dlg(this, ui::LangTextQ("MSG_SAVE_FILTER_AS"), workFolder_);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(FileTypes("MSG_XML_FILE_TYPES"));
    // Adds the extension when the user types a name without one.
    dlg.setDefaultSuffix(QStringLiteral("xml"));
    dlg.selectFile(QString::fromLatin1(kDefaultFilterFile));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    workFolder_ = dlg.directory().absolutePath();
    SaveFilterFile(dlg.selectedFiles().front());
}

// A data file from the open or save dialog; the work folder follows the dialog.
void TMainForm::PickDataFile(QLineEdit* field, bool save, const char* titleKey) {
    QFileDialog dlg(this, ui::LangTextQ(titleKey), workFolder_);
    const QStringList types = FileTypes("MSG_DATA_FILE_TYPES");
    dlg.setNameFilters(types);
    // The last file type in the language file's list is preselected, so the order of that list
    // matters; back() must not be called on an empty list.
    if (!types.isEmpty()) dlg.selectNameFilter(types.back());
    // Saving accepts the name of a file that does not exist yet, whereas the source has to be an
    // existing file.
    if (save) dlg.setAcceptMode(QFileDialog::AcceptSave);
    else dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    field->setText(dlg.selectedFiles().front());
    workFolder_ = dlg.directory().absolutePath();
}

void TMainForm::ChooseReportFolder() {
    const QString d = QFileDialog::getExistingDirectory(this, ui::LangTextQ("MSG_PROT_FOLDER"), editReportFolder_->text());
    // A cancelled dialog returns an empty string, and the folder already entered is kept.
    if (!d.isEmpty()) editReportFolder_->setText(d);
}

// Uses the same placement, folder and program folder as StartRun, so that the viewer looks for the
// report according to the current controls. If no work folder is set, the current directory of the
// process takes its place.
QString TMainForm::ReportFilePath() const {
    ReportSettings s;
    s.commonFile = radioReport_->itemIndex() == 1;
    s.folder = S(editReportFolder_->text());
    const QString current = workFolder_.isEmpty() ? QDir::currentPath() : workFolder_;
    return Q(ReportPath(s, S(current), WritableFolder()));
}

// A null result has two meanings: there is no report file, or a modal viewer has already been
// closed. Otherwise the viewer is still open and deletes itself on closing, so the caller must not
// use the pointer after that.
ui::TFProtocolView* TMainForm::OpenReportViewer(bool modal) {
    const QString path = ReportFilePath();
    if (!QFileInfo(path).isFile()) {
        ui::MessageBoxWithText(ui::LangTextQ("MSG_PROT_FILE") + path + ui::LangTextQ("MSG_NOT_FOUND"), "TITLE_ERROR",
                               QMessageBox::Critical, QMessageBox::Ok, this);
        return nullptr;
    }
    auto* view = new ui::TFProtocolView(this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->LoadFile(path);
    ui::PlaceDialog(view, this);
    if (modal) {
        // When exec returns, the viewer has been closed and is due for deletion, so its pointer is
        // not handed out.
        view->exec();
        return nullptr;
    }
    view->show();
    return view;
}

// SaveSettings stores the language from the radio group, not from the argument, so the group must
// already show the same choice when this is called.
void TMainForm::SetLanguage(int language) {
    // The language file is switched first because the relabelling below reads its texts from it.
    // This window is left out of the loop, as its own Relocalize also renews the grid titles.
    SetLanguageFile(LanguageFileName(language));
    // Every open window of the program takes the new texts at once.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* view = qobject_cast<ui::TFProtocolView*>(w)) view->Relocalize();
        else if (w != this) ui::LocalizeForm(w, ui::LocalizeScope::Filter);
    }
    for (auto* view : findChildren<ui::TFProtocolView*>()) view->Relocalize();
    Relocalize();
    SaveSettings();
}

// Fills the controls from the store with loading_ set, which blocks the language handler. Both
// ways out have to clear the flag, or later clicks on the language group would be ignored.
void TMainForm::ReadSettings() {
    loading_ = true;
    // If saving was switched off, the other stored values are not read: the controls keep the
    // values from BuildControls and the language is English.
    if (!settings_.ReadBool(kKey, "SaveConfig", true)) {
        checkSaveConfig_->setChecked(false);
        SetLanguageFile(kLangFileEnglish);
        loading_ = false;
        return;
    }
    checkSaveConfig_->setChecked(true);
    const bool saveFolder = settings_.ReadBool(kKey, "SaveFolder", true);
    checkSaveFolder_->setChecked(saveFolder);
    workFolder_ = saveFolder ? Q(settings_.ReadString(kKey, "WorkFolder", "")) : QString();
    const bool report = settings_.ReadBool(kKey, "SaveProtocol", true);
    checkReport_->setChecked(report);
    // The folder and the placement are read only if reports were on, matching SaveSettings, which
    // writes them under the same condition.
    if (report) {
        editReportFolder_->setText(Q(settings_.ReadString(kKey, "ProtocolFolder", "")));
        radioReport_->setItemIndex(settings_.ReadBool(kKey, "OneProtocolFile", false) ? 1 : 0);
    }
    const bool russian = settings_.ReadBool(kKey, "Language", false);
    radioLanguage_->setItemIndex(russian ? 1 : 0);
    // Called directly because the handler of the group does nothing while loading_ is set. The
    // stored value is a flag: false for English, true for Russian.
    SetLanguageFile(LanguageFileName(russian ? 1 : 0));
    // Called with false, so the folder field ends up enabled for a common report file only,
    // whatever the check box handler set before.
    UpdateReportControls(false);
    loading_ = false;
}

void TMainForm::SaveSettings() {
    // Changes the current directory of the whole process, even when the settings are not being
    // saved. ReportFilePath falls back on that directory.
    if (!workFolder_.isEmpty()) QDir::setCurrent(workFolder_);
    if (!checkSaveConfig_->isChecked()) {
        // Only the switch itself is written. The other stored values stay as they were, and
        // ReadSettings passes them over while the switch is false.
        settings_.WriteBool(kKey, "SaveConfig", false);
        return;
    }
    settings_.WriteBool(kKey, "SaveConfig", true);
    settings_.WriteBool(kKey, "SaveFolder", checkSaveFolder_->isChecked());
    // When the folder is not to be kept, an older stored path stays in place, but ReadSettings
    // does not read it as long as SaveFolder is false.
    if (checkSaveFolder_->isChecked()) settings_.WriteString(kKey, "WorkFolder", S(workFolder_));
    settings_.WriteBool(kKey, "SaveProtocol", checkReport_->isChecked());
    if (checkReport_->isChecked()) {
        settings_.WriteString(kKey, "ProtocolFolder", S(editReportFolder_->text()));
        settings_.WriteBool(kKey, "OneProtocolFile", radioReport_->itemIndex() == 1);
    }
    settings_.WriteBool(kKey, "Language", radioLanguage_->itemIndex() == 1);
}

// The Exit button and the tray menu's Exit both call close and so end up at this question too. Any
// answer but Yes ignores the event, and the window stays open with nothing saved.
void TMainForm::closeEvent(QCloseEvent* event) {
    if (ui::MessageBoxByKeys("MSG_EXIT", "TITLE_EXIT", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                             this) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    if (tray_) tray_->hide();
    SaveSettings();
    event->accept();
}

void TMainForm::ShowHelp() {
    const QString help = Q(ShippedFilePath("LMWIN.CHM"));
    // The help file is opened by whatever program the system has for its type; if the file is not
    // there, a message says so.
    if (QFileInfo(help).isFile()) QDesktopServices::openUrl(QUrl::fromLocalFile(help));
    else ui::MessageBoxByKeys("MSG_HELP_MISSING", "TITLE_INFO", QMessageBox::Information, QMessageBox::Ok, this);
}

void TMainForm::ShowAbout() {
    ui::ShowAboutBox({"AboutBox", "About...", "StrAboutSarnex", "AE Sarnel", false}, this);
}

}  // namespace ae
