/*
 * Edits a diagram system as a tree with a system root, pages and plots, beside a form for the
 * current plot and a picture of its page. The tree nodes own the plot parameters; the controls are
 * a view of the current node. A change of the current node goes through SelectionChanged into the
 * controls, an edit goes back through WriteBack, and a drag in the picture enters through
 * SetSelectedCells. The flag updating_ keeps control filling from being taken for an edit. Files
 * are read into a description before the tree is rebuilt, and System collects the tree again for
 * saving and applying.
 */
#include "plots/ui/TDiagramManagerForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "analysis/AAnalysisDoc.h"
#include "plots/TLMPageControl.h"
#include "shell/LangText.h"
#include "shell/UserPrompt.h"
#include "shell/ui/DialogKit.h"
#include "shell/ui/LocalizeForm.h"

namespace ae::ui {
namespace {

constexpr const char* kSection = "DiagramManagerForm";
// Ranges as the file and the pages carry them.
constexpr double kMaxRangeValue = 4294967295.0;

// The error_code overload makes a failing lookup count as "no file" instead of throwing. A
// directory is refused too, since is_regular_file is asked rather than exists.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The cast is unchecked: it holds because each item this form puts in the tree is a TDiagramNode,
// so a plain QTreeWidgetItem must not be added. A null item comes out as a null node, which
// callers use as "nothing selected".
TDiagramNode* NodeOf(QTreeWidgetItem* item) { return static_cast<TDiagramNode*>(item); }

// The system tree stays expanded: no branch arrows that suggest otherwise.
class TSystemTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
};

// The position in `items` is the value that is kept: WriteBack stores currentIndex() straight into
// the parameters and FillPlotControls sets it back. Reordering an item table therefore changes the
// meaning of stored numbers.
template <std::size_t N>
QComboBox* NamedCombo(QWidget* parent, const char* name, const std::array<const char*, N>& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    for (const char* item : items) c->addItem(QString::fromUtf8(item));
    return c;
}

QSpinBox* NamedSpin(QWidget* parent, const char* name, int lo, int hi, int step = 1) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setSingleStep(step);
    return s;
}

// A double spin box with no decimals stands in for an unsigned 32-bit field: QSpinBox holds an int
// and ends at 2147483647, while a double holds 4294967295 exactly. The range from 0 to that
// maximum is also what lets WriteBack cast the value to uint32_t without overflow.
QDoubleSpinBox* RangeSpin(QWidget* parent, const char* name) {
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setDecimals(0);
    s->setRange(0, kMaxRangeValue);
    s->setSingleStep(10);
    return s;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Makes a folder ready for a file name to be appended: "setup" becomes "setup/", while "setup/"
// and "setup\" stay as they are. An empty folder stays empty, because TempFilePath reads that as
// "none given"; adding a slash would turn it into the root directory.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

}  // namespace

// The node takes over the data, including the owned plot parameters. The label is read from the
// member `data`, not from the argument, whose name has already been moved away.
TDiagramNode::TDiagramNode(TNodeData nodeData) : data(std::move(nodeData)) {
    setText(0, Q(data.name));
}

TDiagramPagePicture::TDiagramPagePicture(TDiagramManagerForm& form) : QWidget(&form), form_(form) {
    setObjectName(QStringLiteral("PagePicture"));
    // Without tracking, move events arrive only while a button is held, and the cursor could not
    // show the drag handles on a mere hover.
    setMouseTracking(true);
    setMinimumSize(320, 220);
}

// Draws the page of the current node from the form's live state, so a repaint after any edit is
// enough to refresh it. The other plots come first in grey and their cells are collected on the
// way; the selected plot follows, so that it lies on top and can be tested against all of them.
// With the system root current there is no page, and just the grid is drawn.
void TDiagramPagePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), Qt::white);
    const int cols = form_.Columns(), rows = form_.Rows();
    TDiagramNode* page = form_.PictureNode();
    TDiagramNode* selected = form_.Selected();
    // A selected page is not a plot: clearing the pointer makes the page's plots all appear as
    // unselected ones.
    if (selected && selected->data.kind != kNodePlot) selected = nullptr;
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(7);
    p.setFont(font);
    if (page) {
        std::vector<TCellRect> others;
        for (int i = 0; i < page->childCount(); ++i) {
            auto* plot = NodeOf(page->child(i));
            // The selected plot must stay out of `others`, or it would be compared with its own
            // cells in the conflict test below.
            if (plot == selected || !plot->data.params) continue;
            others.push_back(plot->data.params->cells);
            const TPixelRect r = CellsToPixels(plot->data.params->cells, cols, rows, w, h);
            const QRect box(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
            p.setPen(Qt::gray);
            p.setBrush(QColor(0xE0, 0xE0, 0xE0));
            p.drawRect(box);
            p.drawText(box.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       Q(plot->data.params->title));
        }
        if (selected && selected->data.params) {
            const TDiagramParams& sp = *selected->data.params;
            const bool conflict = CellsConflict(sp.cells, others, cols, rows);
            const TPixelRect r = SelectedPlotPixels(sp.cells, cols, rows, w, h);
            const QRect box(QPoint(r.left + 1, r.top + 1), QPoint(r.right - 2, r.bottom - 2));
            p.setPen(QPen(conflict ? QColor(Qt::red) : QColor(Qt::darkGreen), 2));
            p.setBrush(conflict ? QColor(0xF5, 0xB8, 0xB8) : QColor(0xB8, 0xF5, 0xB8));
            p.drawRect(box);
            p.setPen(Qt::black);
            p.drawText(box.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Q(sp.title));
        }
    }
    p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
    // Multiplying before dividing keeps rounding errors from adding up: 3 columns on a width of
    // 320 give lines at 320 / 3 = 106 and 640 / 3 = 213. Starting at 1 leaves out the outer edge
    // and means a single column draws no line.
    for (int c = 1; c < cols; ++c) p.drawLine(c * w / cols, 0, c * w / cols, h - 1);
    for (int r = 1; r < rows; ++r) p.drawLine(0, r * h / rows, w - 1, r * h / rows);
}

// Picks the plot to drag and records the start of the drag: the handle, the cell under the mouse
// and the plot's cells at that moment. mouseMoveEvent measures from these. A press that meets no
// plot leaves the selection as it is.
void TDiagramPagePicture::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int cols = form_.Columns(), rows = form_.Rows();
    TDiagramNode* page = form_.PictureNode();
    if (cols <= 0 || rows <= 0 || !page) return;
    const int x = e->position().toPoint().x(), y = e->position().toPoint().y();
    TDiagramNode* hit = nullptr;
    TDragHandle handle = TDragHandle::None;
    // The selected plot is asked first, since it is drawn over the others: where plots overlap,
    // its handles can still be grabbed. The rectangle comes from SelectedPlotPixels, the same one
    // that is painted and used for the hover cursor.
    if (TDiagramNode* s = form_.Selected(); s && s->data.kind == kNodePlot && s->data.params) {
        handle = HandleAt(SelectedPlotPixels(s->data.params->cells, cols, rows, width(), height()), x, y);
        if (handle != TDragHandle::None) hit = s;
    }
    if (!hit) {
        // Otherwise the first plot in page order whose rectangle holds the point wins. The edges
        // count as inside on both sides.
        for (int i = 0; i < page->childCount() && !hit; ++i) {
            auto* plot = NodeOf(page->child(i));
            if (!plot->data.params) continue;
            const TPixelRect r = CellsToPixels(plot->data.params->cells, cols, rows, width(), height());
            if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) {
                hit = plot;
                handle = HandleAt(r, x, y);
            }
        }
    }
    if (!hit) return;
    // This makes the plot the tree's current item, which runs SelectionChanged at once. The
    // controls thus show the plot before the first drag step writes to it.
    form_.Select(hit);
    handle_ = handle;
    startCol_ = CellAt(x, cols, width());
    startRow_ = CellAt(y, rows, height());
    startCells_ = hit->data.params->cells;
    dragging_ = true;
}

void TDiagramPagePicture::mouseMoveEvent(QMouseEvent* e) {
    const int cols = form_.Columns(), rows = form_.Rows();
    TDiagramNode* s = form_.Selected();
    if (cols <= 0 || rows <= 0 || !s || s->data.kind != kNodePlot || !s->data.params) {
        unsetCursor();
        return;
    }
    const int x = e->position().toPoint().x(), y = e->position().toPoint().y();
    // The button state is checked besides dragging_, so a release that never reached this widget
    // does not leave the plot sticking to the mouse; the event then just sets the hover cursor.
    if (dragging_ && (e->buttons() & Qt::LeftButton)) {
        if (handle_ == TDragHandle::None) return;
        // The shift is counted from the press, not from the previous move, and applied to the
        // cells the plot had then. Pressed in column 1 and now over column 3, the shift is 3 - 1 =
        // 2; back over column 1 it is 0 again, so steps do not accumulate.
        const TCellRect next = DragCells(handle_, startCells_, CellAt(x, cols, width()) - startCol_,
                                         CellAt(y, rows, height()) - startRow_, cols, rows);
        // Many moves stay within one cell. Comparing first saves refilling all the controls and
        // repainting for each of them.
        if (!(next == s->data.params->cells)) form_.SetSelectedCells(next);
        return;
    }
    switch (HandleAt(SelectedPlotPixels(s->data.params->cells, cols, rows, width(), height()), x, y)) {
        case TDragHandle::Move: setCursor(Qt::SizeAllCursor); break;
        case TDragHandle::Left:
        case TDragHandle::Right: setCursor(Qt::SizeHorCursor); break;
        case TDragHandle::Top:
        case TDragHandle::Bottom: setCursor(Qt::SizeVerCursor); break;
        case TDragHandle::TopLeft:
        case TDragHandle::BottomRight: setCursor(Qt::SizeFDiagCursor); break;
        case TDragHandle::TopRight:
        case TDragHandle::BottomLeft: setCursor(Qt::SizeBDiagCursor); break;
        case TDragHandle::None: unsetCursor(); break;
    }
}

void TDiagramPagePicture::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) dragging_ = false;
}

TDiagramManagerForm::TDiagramManagerForm(AAnalysisDoc& doc, bool firstOpening, QWidget* parent,
                                         const std::string& folder)
    : QDialog(parent),
      doc_(doc),
      options_(doc.Options()),
      prompt_(doc.Prompt()),
      folder_(WithSeparator(folder)) {
    setObjectName(QString::fromLatin1(kSection));
    setWindowTitle(QStringLiteral("Diagrams setup"));
    setModal(true);
    BuildControls();
    // The order matters from here: the controls must exist before they are localized, the base
    // caption is read after that so that it holds the title as localized, and OpenFirst needs
    // both, as it fills the controls and appends the file path to the caption.
    LocalizeForm(this);
    baseCaption_ = windowTitle();
    OpenFirst(firstOpening);
}

TDiagramManagerForm::~TDiagramManagerForm() = default;

// Creates the widgets and lays them out, and connects the editing signals at the very end. Filling
// a combo box moves its index from -1 to 0 and setting a spin range can raise its value, so a
// handler connected earlier would run while some of the member pointers it uses are not set yet.
void TDiagramManagerForm::BuildControls() {
    auto* left = new QVBoxLayout;
    left->addWidget(NamedLabel(this, "LabelConfig", "Configuration label:"));
    editConfig_ = NamedEdit(this, "EditConfig");
    left->addWidget(editConfig_);
    left->addWidget(NamedLabel(this, "LabelTree", "Pages and plots tree:"));
    tree_ = new TSystemTree(this);
    tree_->setObjectName(QStringLiteral("TreeView"));
    tree_->setHeaderHidden(true);
    // Users cannot open or close branches themselves, so code that adds or moves nodes has to
    // expand them, or the children would stay hidden.
    tree_->setItemsExpandable(false);
    tree_->setRootIsDecorated(false);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(tree_, 1);
    left->addWidget(NamedLabel(this, "LabelPageName", "Page Name:"));
    editPageName_ = NamedEdit(this, "EditPageName");
    left->addWidget(editPageName_);
    auto* grid = new QGridLayout;
    grid->addWidget(NamedLabel(this, "LabelColumns", "Number of plots horizontally:"), 0, 0);
    spinColumns_ = NamedSpin(this, "SpinColumns", 1, kMaxGridCells);
    grid->addWidget(spinColumns_, 0, 1);
    grid->addWidget(NamedLabel(this, "LabelRows", "Number of plots vertically:"), 1, 0);
    spinRows_ = NamedSpin(this, "SpinRows", 1, kMaxGridCells);
    grid->addWidget(spinRows_, 1, 1);
    for (QSpinBox* box : {spinColumns_, spinRows_})
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
    left->addLayout(grid);

    treeMenu_ = new QMenu(this);
    treeMenu_->setObjectName(QStringLiteral("TreeMenu"));
    auto action = [&](const char* name, const char* text, void (TDiagramManagerForm::*slot)()) {
        QAction* a = treeMenu_->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
    };
    action("MenuNewSystem", "New System", &TDiagramManagerForm::NewSystem);
    action("MenuAddPage", "Add Page", &TDiagramManagerForm::AddPage);
    action("MenuAddPlot", "Add Plot", &TDiagramManagerForm::AddPlot);
    action("MenuDeleteItem", "Delete Item", &TDiagramManagerForm::DeleteItem);
    action("MenuMoveUp", "Move Item Up", &TDiagramManagerForm::MoveItemUp);
    action("MenuMoveDown", "Move Item Down", &TDiagramManagerForm::MoveItemDown);
    // The position arrives in the coordinates of the tree's viewport, not of the tree widget,
    // hence the mapping through viewport(). The menu's actions work on the current item, not on
    // this position.
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { treeMenu_->popup(tree_->viewport()->mapToGlobal(at)); });

    groupPlot_ = NamedGroup(this, "GroupPlot", " Plot parameters ");
    auto* g = new QGridLayout(groupPlot_);
    g->addWidget(NamedLabel(groupPlot_, "LabelTitle", "Plot title:"), 0, 0);
    editTitle_ = NamedEdit(groupPlot_, "EditTitle");
    g->addWidget(editTitle_, 0, 1, 1, 6);
    g->addWidget(NamedLabel(groupPlot_, "LabelPlotType", "Plot type:"), 1, 0);
    comboPlotType_ = NamedCombo(groupPlot_, "ComboPlotType", kPlotTypeItems);
    g->addWidget(comboPlotType_, 1, 1);
    g->addWidget(NamedLabel(groupPlot_, "LabelChannels", "Channels:"), 1, 2);
    editChannels_ = NamedEdit(groupPlot_, "EditChannels");
    g->addWidget(editChannels_, 1, 3, 1, 3);
    checkNoColor_ = NamedCheck(groupPlot_, "CheckNoColor", "No colored");
    g->addWidget(checkNoColor_, 1, 6);
    // Copies the names out of the axis table in its order, so a combo index is also an index into
    // kAxisItems.
    std::array<const char*, kAxisItems.size()> axisNames{};
    for (std::size_t i = 0; i < kAxisItems.size(); ++i) axisNames[i] = kAxisItems[i].name;
    // Builds one axis row and hands its widgets back through the reference parameters into the
    // members. The object names are put together from the axis letter: "X" gives "LabelXAxis",
    // "ComboXAxis", "SpinXMin", "SpinXMax" and "CheckXLog".
    auto axisRow = [&](int row, const char* axis, QComboBox*& combo, QDoubleSpinBox*& lo, QDoubleSpinBox*& hi,
                       QCheckBox*& log) {
        const std::string a(axis);
        g->addWidget(NamedLabel(groupPlot_, ("Label" + a + "Axis").c_str(), (a + " Axis Type:").c_str()), row, 0);
        combo = NamedCombo(groupPlot_, ("Combo" + a + "Axis").c_str(), axisNames);
        g->addWidget(combo, row, 1);
        g->addWidget(NamedLabel(groupPlot_, ("Label" + a + "Min").c_str(), "Min:"), row, 2);
        lo = RangeSpin(groupPlot_, ("Spin" + a + "Min").c_str());
        g->addWidget(lo, row, 3);
        g->addWidget(NamedLabel(groupPlot_, ("Label" + a + "Max").c_str(), "Max:"), row, 4);
        hi = RangeSpin(groupPlot_, ("Spin" + a + "Max").c_str());
        g->addWidget(hi, row, 5);
        log = NamedCheck(groupPlot_, ("Check" + a + "Log").c_str(), "Log");
        g->addWidget(log, row, 6);
    };
    axisRow(2, "X", comboXAxis_, spinXMin_, spinXMax_, checkXLog_);
    axisRow(3, "Y", comboYAxis_, spinYMin_, spinYMax_, checkYLog_);

    auto* bins = NamedGroup(groupPlot_, "GroupBins", "Bins:");
    auto* b = new QGridLayout(bins);
    labelBins_ = NamedLabel(bins, "LabelBinNumber", "Number:");
    b->addWidget(labelBins_, 0, 0);
    spinBins_ = NamedSpin(bins, "SpinBins", kMinBins, kMaxBins, kBinStep);
    b->addWidget(spinBins_, 0, 1);
    labelBinSum_ = NamedLabel(bins, "LabelBinSum", " Type:");
    b->addWidget(labelBinSum_, 1, 0);
    comboBinSum_ = NamedCombo(bins, "ComboBinSum", kBinSumItems);
    b->addWidget(comboBinSum_, 1, 1);
    labelCumulation_ = NamedLabel(bins, "LabelCumulation", "Cumulation:");
    b->addWidget(labelCumulation_, 2, 0);
    comboCumulation_ = NamedCombo(bins, "ComboCumulation", kCumulationItems);
    b->addWidget(comboCumulation_, 2, 1);
    g->addWidget(bins, 4, 0, 1, 3);

    auto* position = NamedGroup(groupPlot_, "GroupPosition", "Plot position:");
    auto* pos = new QGridLayout(position);
    // Each position field takes two grid columns, label and box: `col` 0 uses columns 0 and 1,
    // `col` 1 uses 2 and 3. Unlike the grid size, which starts at 1, the coordinates start at 0.
    auto posSpin = [&](int row, int col, const char* label, const char* name, const char* text) {
        pos->addWidget(NamedLabel(position, label, text), row, col * 2);
        QSpinBox* s = NamedSpin(position, name, 0, kMaxGridCells);
        pos->addWidget(s, row, col * 2 + 1);
        return s;
    };
    spinLX_ = posSpin(0, 0, "LabelLX", "SpinLX", "LX:");
    spinLY_ = posSpin(0, 1, "LabelLY", "SpinLY", "LY:");
    spinRX_ = posSpin(1, 0, "LabelRX", "SpinRX", "RX:");
    spinRY_ = posSpin(1, 1, "LabelRY", "SpinRY", "RY:");
    g->addWidget(position, 4, 3, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);

    picture_ = new TDiagramPagePicture(*this);
    auto* right = new QVBoxLayout;
    right->addWidget(groupPlot_);
    right->addWidget(picture_, 1);

    auto* buttons = new QHBoxLayout;
    auto* open = NamedButton(this, "ButtonOpen", "Open XML");
    buttonSave_ = NamedButton(this, "ButtonSave", "Save XML");
    // Save stays disabled until there is a file to save to; LoadFile and SaveXmlAs enable it once
    // they set editorFile_.
    buttonSave_->setEnabled(false);
    auto* saveAs = NamedButton(this, "ButtonSaveAs", "Save XML As");
    auto* apply = NamedButton(this, "ButtonApply", "Apply");
    apply->setDefault(true);
    auto* cancel = NamedButton(this, "ButtonCancel", "Cancel");
    buttons->addWidget(open);
    buttons->addWidget(buttonSave_);
    buttons->addWidget(saveAs);
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    connect(open, &QPushButton::clicked, this, &TDiagramManagerForm::OpenXml);
    connect(buttonSave_, &QPushButton::clicked, this, &TDiagramManagerForm::SaveXml);
    connect(saveAs, &QPushButton::clicked, this, &TDiagramManagerForm::SaveXmlAs);
    connect(apply, &QPushButton::clicked, this, &TDiagramManagerForm::Apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 2);
    columns->addLayout(right, 5);
    auto* all = new QVBoxLayout(this);
    all->addLayout(columns, 1);
    all->addLayout(buttons);
    resize(1000, 680);

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    // textEdited reports typing only, not setText. Filling this field or the page name from code
    // therefore does not rename a node, and the functions that do so must set the node's name
    // themselves.
    connect(editConfig_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (TDiagramNode* root = Root()) {
            root->data.name = t.toStdString();
            root->setText(0, t);
        }
    });
    connect(editPageName_, &QLineEdit::textEdited, this, [this](const QString& t) {
        TDiagramNode* n = Selected();
        if (n && n->data.kind == kNodePage) {
            n->data.name = t.toStdString();
            n->setText(0, t);
        }
    });
    auto redraw = [this] { picture_->update(); };
    // The grid size belongs to the system, not to a node: System reads it from these boxes when
    // saving, so a change needs no write-back, just a new picture.
    connect(spinColumns_, &QSpinBox::valueChanged, this, redraw);
    connect(spinRows_, &QSpinBox::valueChanged, this, redraw);
    auto write = [this] { WriteBack(); };
    // These signals also fire when code sets the values, unlike textEdited above. FillPlotControls
    // therefore has to run with updating_ set, and a new plot control needs a connection here as
    // well as a line in both FillPlotControls and WriteBack.
    for (QLineEdit* e : {editTitle_, editChannels_}) connect(e, &QLineEdit::textChanged, this, write);
    for (QComboBox* c : {comboPlotType_, comboXAxis_, comboYAxis_, comboBinSum_, comboCumulation_})
        connect(c, &QComboBox::currentIndexChanged, this, write);
    for (QDoubleSpinBox* s : {spinXMin_, spinXMax_, spinYMin_, spinYMax_})
        connect(s, &QDoubleSpinBox::valueChanged, this, write);
    for (QSpinBox* s : {spinBins_, spinLX_, spinLY_, spinRX_, spinRY_}) connect(s, &QSpinBox::valueChanged, this, write);
    for (QCheckBox* c : {checkNoColor_, checkXLog_, checkYLog_}) connect(c, &QCheckBox::toggled, this, write);
}

// Puts a bare system root in the tree first, so that the form is usable whenever no file gets
// loaded. On the first opening startUpGraph chooses the file: 1 the default one, 2 the one last
// used, other values none. Later openings take the current diagramsFile. The load is not
// announced, but a missing file is reported.
void TDiagramManagerForm::OpenFirst(bool firstOpening) {
    auto* root = new TDiagramNode(TNodeData{kNodeSystem, "Universal setup", nullptr});
    tree_->addTopLevelItem(root);
    tree_->setCurrentItem(root);
    editConfig_->setText(Q(root->data.name));
    const char* missingKey =
        options_.startUpGraph == 1 ? "StrMainPlotSetNotExist_Stop" : "StrLastUsedPlotSetNotExist_Stop";
    std::string path;
    if (firstOpening) {
        if (options_.startUpGraph == 1) path = DefaultDiagramPath(folder_);
        else if (options_.startUpGraph == 2) path = options_.lastDiagramsFile;
        // No diagram file used yet (a first start) is not a missing file.
        if (path.empty()) return;
    } else {
        path = options_.diagramsFile;
        if (path.empty()) return;
    }
    if (!FileExists(path)) {
        Warn(LangFormat(missingKey, path));
        return;
    }
    if (LoadFile(path, false)) setWindowTitle(baseCaption_ + QStringLiteral(": ") + Q(path));
}

// folder_ already ends in a separator when it is not empty. WritableFolder's result is used as it
// comes, so it has to end in one too.
std::string TDiagramManagerForm::TempFilePath() const {
    return (folder_.empty() ? WritableFolder() : folder_) + kTempDiagramFile;
}

// Used for notices of success as well as for problems, always under the same heading and with the
// information icon. Failed writes go through WriteTo's own error message instead.
void TDiagramManagerForm::Warn(const std::string& text) {
    prompt_.Message(LangText("StrWarning"), text, PromptIcon::Information);
}

TDiagramNode* TDiagramManagerForm::Root() const {
    return tree_->topLevelItemCount() > 0 ? NodeOf(tree_->topLevelItem(0)) : nullptr;
}

TDiagramNode* TDiagramManagerForm::Selected() const { return NodeOf(tree_->currentItem()); }

// The page to draw: the current page itself, or the parent of the current plot. Null for the root
// and for an empty selection, which the picture takes as "no plots to draw or drag".
TDiagramNode* TDiagramManagerForm::PictureNode() const {
    TDiagramNode* n = Selected();
    if (!n) return nullptr;
    if (n->data.kind == kNodePage) return n;
    if (n->data.kind == kNodePlot) return NodeOf(n->parent());
    return nullptr;
}

int TDiagramManagerForm::Columns() const { return spinColumns_->value(); }
int TDiagramManagerForm::Rows() const { return spinRows_->value(); }

void TDiagramManagerForm::Select(TDiagramNode* node) { tree_->setCurrentItem(node); }

// Reads the whole file into a description before touching the tree, so a missing or malformed file
// leaves the present system and editorFile_ as they were. Each failure shows its own message and
// returns false.
bool TDiagramManagerForm::LoadFile(const std::string& path, bool announce) {
    if (!FileExists(path)) {
        Warn(LangFormat("MSG_File_not_found", path));
        return false;
    }
    DiagramSystemDesc sys;
    try {
        sys = ReadEditorSystemFile(path);
    } catch (const EDiagramFormat&) {
        Warn(LangText("MSG_Invalid_XML_format"));
        return false;
    } catch (const std::exception& e) {
        Warn(LangFormat("MSG_Error_loading_XML", e.what()));
        return false;
    }
    {
        // Clearing the tree and setting the current item would each run SelectionChanged on a
        // half-built tree. The signals are held back until the block ends, and one call afterwards
        // fills the controls.
        const QSignalBlocker quiet(tree_);
        updating_ = true;
        tree_->clear();
        spinColumns_->setValue(sys.columns);
        spinRows_->setValue(sys.rows);
        editConfig_->setText(Q(sys.name));
        auto* root = new TDiagramNode(TNodeData{kNodeSystem, sys.name, nullptr});
        tree_->addTopLevelItem(root);
        for (const DiagramPageDesc& page : sys.pages) {
            auto* p = new TDiagramNode(TNodeData{kNodePage, page.name, nullptr});
            root->addChild(p);
            for (const DiagramDesc& d : page.diagrams)
                p->addChild(new TDiagramNode(
                    TNodeData{kNodePlot, d.name, std::make_unique<TDiagramParams>(ParamsOfDiagram(d))}));
        }
        tree_->expandAll();
        // Starts on the first page so that the picture has something to show; a system without
        // pages falls back to the root.
        tree_->setCurrentItem(root->childCount() > 0 ? root->child(0) : root);
        updating_ = false;
    }
    SelectionChanged();
    editorFile_ = path;
    buttonSave_->setEnabled(true);
    if (announce) Warn(LangFormat("Str_Plot_System_Loaded_From_File", path));
    return true;
}

// Collects what gets saved from two places: the label and grid size from the controls, the pages
// and plots from the nodes in tree order. Plot parameters are current at any time because
// WriteBack stores each edit at once. A plot node without parameters is left out.
DiagramSystemDesc TDiagramManagerForm::System() const {
    DiagramSystemDesc sys;
    sys.name = editConfig_->text().toStdString();
    sys.columns = Columns();
    sys.rows = Rows();
    TDiagramNode* root = Root();
    for (int i = 0; root && i < root->childCount(); ++i) {
        TDiagramNode* page = NodeOf(root->child(i));
        DiagramPageDesc p;
        p.name = page->data.name;
        for (int j = 0; j < page->childCount(); ++j)
            if (const TDiagramParams* params = NodeOf(page->child(j))->data.params.get())
                p.diagrams.push_back(DiagramOfParams(*params));
        sys.pages.push_back(std::move(p));
    }
    return sys;
}

// Only pages are counted: a system with one page and no plots on it is not empty and can be saved.
bool TDiagramManagerForm::TreeEmpty() const {
    TDiagramNode* root = Root();
    return !root || root->childCount() == 0;
}

// Reports a failure to the user itself, so callers only have to handle success and stop on false.
bool TDiagramManagerForm::WriteTo(const std::string& path) {
    if (!SaveDiagramSystemFile(path, System())) {
        prompt_.Message(LangText("StrError"), LangFormat("Str_Plot_System_Not_Saved", path), PromptIcon::Error);
        return false;
    }
    return true;
}

std::string TDiagramManagerForm::AskOpenPath() {
    return QFileDialog::getOpenFileName(this, LangTextQ("Str_Load_Plot_System"), Q(editorFile_),
                                        LangTextQ("MSG_XML_FILE_TYPES"))
        .toStdString();
}

std::string TDiagramManagerForm::AskSavePath() {
    QFileDialog dialog(this, LangTextQ("Str_Save_Plot_System"),
                       editorFile_.empty() ? QStringLiteral("diagrams.xml") : Q(editorFile_),
                       LangTextQ("MSG_XML_FILE_TYPES"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "setup" is returned as "setup.xml". Setting this
    // needs a dialog object, which is why the static helper used for opening does not serve here.
    // An empty result means the user cancelled.
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

void TDiagramManagerForm::OpenXml() {
    const std::string path = AskOpenPath();
    if (!path.empty()) LoadFile(path);
}

void TDiagramManagerForm::SaveXml() {
    if (editorFile_.empty()) return SaveXmlAs();
    if (TreeEmpty()) return Warn(LangText("Str_No_Data_To_Save"));
    if (WriteTo(editorFile_)) Warn(LangFormat("Str_Plot_System_Saved_To_File", editorFile_));
}

void TDiagramManagerForm::SaveXmlAs() {
    if (TreeEmpty()) return Warn(LangText("Str_No_Data_To_Save"));
    const std::string path = AskSavePath();
    if (path.empty()) return;
    editorFile_ = path;
    buttonSave_->setEnabled(true);
    if (WriteTo(path)) Warn(LangFormat("Str_Plot_System_Saved_To_File", path));
}

// Hands the edited system over through a file of its own: the path goes into appliedPath_ before
// the dialog closes with accept. The file open in the editor is not written, so unsaved edits
// reach the temporary file alone.
void TDiagramManagerForm::Apply() {
    const std::string temp = TempFilePath();
    if (TreeEmpty()) {
        Warn(LangText("Str_No_Data_To_Apply"));
    } else {
        // A failed write keeps the dialog open: the pages must not be rebuilt from an old file.
        if (!WriteTo(temp)) return;
        // What is remembered is the editor's file, not the temporary one, since OpenFirst loads
        // this path at start-up when startUpGraph is 2. A system that has no file yet leaves the
        // earlier entry in place.
        if (!editorFile_.empty()) options_.lastDiagramsFile = editorFile_;
        Warn(LangFormat("Str_Plot_System_Saved_To_File", temp));
    }
    appliedPath_ = temp;
    accept();
}

void TDiagramManagerForm::NewSystem() {
    {
        // As in LoadFile, the tree is rebuilt silently and SelectionChanged is called once at the
        // end, when the root is current again.
        const QSignalBlocker quiet(tree_);
        tree_->clear();
        auto* root = new TDiagramNode(TNodeData{kNodeSystem, "New Setup", nullptr});
        tree_->addTopLevelItem(root);
        tree_->setCurrentItem(root);
    }
    spinColumns_->setValue(1);
    spinRows_->setValue(1);
    editConfig_->setText(QStringLiteral("New Setup"));
    SelectionChanged();
}

void TDiagramManagerForm::AddPage() {
    TDiagramNode* root = Root();
    if (!root) return;
    auto* page = new TDiagramNode(TNodeData{kNodePage, "New Page", nullptr});
    root->addChild(page);
    tree_->expandAll();
    // Selecting comes before the focus: SelectionChanged enables the name field, and a disabled
    // field would not take the focus. The name is then marked whole, so typing replaces "New
    // Page".
    Select(page);
    editPageName_->setFocus();
    editPageName_->selectAll();
}

// Works only with a page current. The new plot then becomes current, so adding another one
// requires selecting the page again.
void TDiagramManagerForm::AddPlot() {
    TDiagramNode* page = Selected();
    if (!page || page->data.kind != kNodePage) return Warn(LangText("Str_To_Add_Plot_Select_Page"));
    auto* plot = new TDiagramNode(TNodeData{kNodePlot, "New Plot", std::make_unique<TDiagramParams>()});
    page->addChild(plot);
    tree_->expandAll();
    Select(plot);
}

void TDiagramManagerForm::DeleteItem() {
    TDiagramNode* n = Selected();
    if (!n) return;
    // The root has to stay, as AddPage and System hang everything on it.
    if (n == Root()) return Warn(LangText("Str_Root_Cannot_Be_Deleted"));
    if (!prompt_.AskYesNo(LangText("StrWarning"), LangText("Str_Delete_Selected_Item"))) return;
    delete n;  // with its children
    SelectionChanged();
}

// Moves the node among its siblings; a page stays in the system and a plot on its page. The root
// has no parent and a first child has no place above, so both return unchanged. From A, B, C,
// moving C takes it from 2 and puts it back at 1, giving A, C, B.
void TDiagramManagerForm::MoveItemUp() {
    TDiagramNode* n = Selected();
    QTreeWidgetItem* parent = n ? n->parent() : nullptr;
    if (!parent) return;
    const int at = parent->indexOfChild(n);
    if (at == 0) return;
    // Taking the node out makes another one current for a moment. With the signals held back the
    // controls are not refilled for it, and they still fit afterwards because the same node
    // becomes current again.
    const QSignalBlocker quiet(tree_);
    parent->takeChild(at);
    parent->insertChild(at - 1, n);
    // A node taken out of the tree loses its expanded state. A moved page would hide its plots,
    // and the user has no means of opening it.
    n->setExpanded(true);
    tree_->setCurrentItem(n);
}

void TDiagramManagerForm::MoveItemDown() {
    TDiagramNode* n = Selected();
    QTreeWidgetItem* parent = n ? n->parent() : nullptr;
    if (!parent) return;
    const int at = parent->indexOfChild(n);
    if (at + 1 >= parent->childCount()) return;
    const QSignalBlocker quiet(tree_);
    parent->takeChild(at);
    // The index counts in the list that is already one shorter: from A, B, C, taking A at 0 leaves
    // B, C, and inserting at 1 gives B, A, C.
    parent->insertChild(at + 1, n);
    n->setExpanded(true);
    tree_->setCurrentItem(n);
}

// Brings the controls in line with the current node, whatever its kind. The page name field and
// the plot group are enabled just for their own kind of node. Called by the tree's signal, and
// directly wherever that signal was blocked or the node was deleted.
void TDiagramManagerForm::SelectionChanged() {
    TDiagramNode* n = Selected();
    const int kind = n ? n->data.kind : kNodeSystem;
    updating_ = true;
    if (kind == kNodePage) {
        editPageName_->setEnabled(true);
        editPageName_->setText(Q(n->data.name));
    } else {
        editPageName_->clear();
        editPageName_->setEnabled(false);
    }
    const bool plot = kind == kNodePlot && n->data.params;
    groupPlot_->setEnabled(plot);
    if (plot) FillPlotControls(*n->data.params);
    updating_ = false;
    // Needed here because WriteBack, which otherwise does this on a change of plot type, returned
    // early while updating_ was set.
    BinControlsForType();
    picture_->update();
}

// Must run with updating_ set. Each setter can fire WriteBack, which stores all the controls at
// once: after the first one, the old values still shown in the rest would overwrite the fields of
// `p` not yet copied.
void TDiagramManagerForm::FillPlotControls(const TDiagramParams& p) {
    editTitle_->setText(Q(p.title));
    comboPlotType_->setCurrentIndex(p.plotType);
    editChannels_->setText(Q(p.channels));
    checkNoColor_->setChecked(p.noColor);
    comboXAxis_->setCurrentIndex(p.xAxis);
    comboYAxis_->setCurrentIndex(p.yAxis);
    spinXMin_->setValue(p.xMin);
    spinXMax_->setValue(p.xMax);
    spinYMin_->setValue(p.yMin);
    spinYMax_->setValue(p.yMax);
    checkXLog_->setChecked(p.xLog);
    checkYLog_->setChecked(p.yLog);
    spinBins_->setValue(p.bins);
    comboBinSum_->setCurrentIndex(p.binSumType);
    comboCumulation_->setCurrentIndex(p.cumulation);
    spinLX_->setValue(p.cells.lx);
    spinLY_->setValue(p.cells.ly);
    spinRX_->setValue(p.cells.rx);
    spinRY_->setValue(p.cells.ry);
}

// Stores all plot controls into the current node on any edit, so there is no separate step to
// confirm. It does nothing while controls are being filled or when the current node is not a plot.
void TDiagramManagerForm::WriteBack() {
    if (updating_) return;
    BinControlsForType();
    TDiagramNode* n = Selected();
    if (!n || n->data.kind != kNodePlot || !n->data.params) return;
    TDiagramParams& p = *n->data.params;
    p.title = editTitle_->text().toStdString();
    // The title serves as the node's name and tree label too; the three are set together so that
    // they do not drift apart.
    n->data.name = p.title;
    n->setText(0, editTitle_->text());
    p.channels = editChannels_->text().toStdString();
    p.plotType = comboPlotType_->currentIndex();
    p.cumulation = comboCumulation_->currentIndex();
    p.binSumType = comboBinSum_->currentIndex();
    p.xAxis = comboXAxis_->currentIndex();
    p.yAxis = comboYAxis_->currentIndex();
    p.cells = TCellRect{spinLX_->value(), spinLY_->value(), spinRX_->value(), spinRY_->value()};
    p.bins = spinBins_->value();
    p.xMin = static_cast<std::uint32_t>(spinXMin_->value());
    p.xMax = static_cast<std::uint32_t>(spinXMax_->value());
    p.yMin = static_cast<std::uint32_t>(spinYMin_->value());
    p.yMax = static_cast<std::uint32_t>(spinYMax_->value());
    p.noColor = checkNoColor_->isChecked();
    p.xLog = checkXLog_->isChecked();
    p.yLog = checkYLog_->isChecked();
    picture_->update();
}

// Takes the cells from a drag. Without updating_ the move would be lost halfway: going from
// 0,0,1,1 to 1,0,2,1, setting LX to 1 would make WriteBack store 1,0,1,1 with the old RX, and RX
// would then be filled from that 1 instead of 2.
void TDiagramManagerForm::SetSelectedCells(const TCellRect& cells) {
    TDiagramNode* n = Selected();
    if (!n || !n->data.params) return;
    n->data.params->cells = cells;
    updating_ = true;
    FillPlotControls(*n->data.params);
    updating_ = false;
    picture_->update();
}

// A point plot has no bins, so its bin controls are greyed out; their values stay and are still
// stored. Being disabled one by one, they remain so when the whole plot group is enabled.
void TDiagramManagerForm::BinControlsForType() {
    const bool bins = comboPlotType_->currentIndex() != kPointPlotItem;
    for (QWidget* w : std::initializer_list<QWidget*>{spinBins_, comboBinSum_, comboCumulation_, labelBins_,
                                                      labelBinSum_, labelCumulation_})
        w->setEnabled(bins);
}

}  // namespace ae::ui
