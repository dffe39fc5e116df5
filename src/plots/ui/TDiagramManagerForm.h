#pragma once
// The diagram manager: the editor of the diagram system. A tree of the system, its pages and
// their plots; the parameters of the selected plot; a picture of the page grid on which the
// selected plot is moved and resized with the mouse. Opens and saves diagram system files and,
// with Apply, writes "VLT-WINTMP.XML" in the program folder for the main window to rebuild its
// pages from.
#include <QDialog>
#include <QTreeWidgetItem>
#include <QWidget>
#include <string>

#include "diagrams/TDiagramParams.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace ae {

class AAnalysisDoc;
class AOptions;
class UserPrompt;

namespace ui {

class TDiagramManagerForm;

// A node of the system tree; deleting it frees its data and its children's.
class TDiagramNode : public QTreeWidgetItem {
public:
    explicit TDiagramNode(TNodeData nodeData);
    TNodeData data;
};

// The page picture: the selected page's grid with its plots.
class TDiagramPagePicture : public QWidget {
    Q_OBJECT
public:
    explicit TDiagramPagePicture(TDiagramManagerForm& form);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TDiagramManagerForm& form_;
    TDragHandle handle_ = TDragHandle::None;
    int startCol_ = 0, startRow_ = 0;
    TCellRect startCells_{};
    bool dragging_ = false;
};

class TDiagramManagerForm : public QDialog {
    Q_OBJECT
public:
    // `firstOpening`: the first opening in this run of the program starts from the start-up
    // configuration; later ones from the pages' current diagram file. `folder` holds
    // "VLT-WIN.XML" and takes "VLT-WINTMP.XML"; without it the pages' default diagram file and
    // the folder where the program writes its own files.
    TDiagramManagerForm(AAnalysisDoc& doc, bool firstOpening, QWidget* parent = nullptr,
                        const std::string& folder = {});
    ~TDiagramManagerForm() override;

    // The file Apply wrote; empty unless the dialog closed through Apply.
    const std::string& AppliedPath() const { return appliedPath_; }
    const std::string& EditorFile() const { return editorFile_; }
    std::string TempFilePath() const;

    // Reads a diagram system file into the tree; false (after its message) when it cannot.
    bool LoadFile(const std::string& path, bool announce = true);
    // The tree as a diagram system.
    DiagramSystemDesc System() const;

    // The tree and its selection.
    QTreeWidget* Tree() const { return tree_; }
    TDiagramNode* Root() const;
    TDiagramNode* Selected() const;
    // The page shown by the picture: the selected page or the page of the selected plot.
    TDiagramNode* PictureNode() const;
    int Columns() const;
    int Rows() const;
    void Select(TDiagramNode* node);
    // The selected plot takes new cells; controls and picture follow.
    void SetSelectedCells(const TCellRect& cells);

public slots:
    void OpenXml();
    void SaveXml();
    void SaveXmlAs();
    void Apply();
    void NewSystem();
    void AddPage();
    void AddPlot();
    void DeleteItem();
    void MoveItemUp();
    void MoveItemDown();

protected:
    // The file dialogs; an empty text when cancelled. Tests replace them.
    virtual std::string AskOpenPath();
    virtual std::string AskSavePath();

private:
    void BuildControls();
    void OpenFirst(bool firstOpening);
    void Warn(const std::string& text);
    bool WriteTo(const std::string& path);
    bool TreeEmpty() const;
    void SelectionChanged();
    void FillPlotControls(const TDiagramParams& p);
    void WriteBack();
    void BinControlsForType();

    AAnalysisDoc& doc_;
    AOptions& options_;
    UserPrompt& prompt_;
    std::string folder_;  // with its separator; empty: the program's own places
    std::string editorFile_;
    std::string appliedPath_;
    QString baseCaption_;
    bool updating_ = false;

    QLineEdit* editConfig_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QMenu* treeMenu_ = nullptr;
    QLineEdit* editPageName_ = nullptr;
    QGroupBox* groupPlot_ = nullptr;
    QLineEdit* editTitle_ = nullptr;
    QComboBox* comboPlotType_ = nullptr;
    QLineEdit* editChannels_ = nullptr;
    QCheckBox* checkNoColor_ = nullptr;
    QComboBox* comboXAxis_ = nullptr;
    QComboBox* comboYAxis_ = nullptr;
    QDoubleSpinBox* spinXMin_ = nullptr;
    QDoubleSpinBox* spinXMax_ = nullptr;
    QDoubleSpinBox* spinYMin_ = nullptr;
    QDoubleSpinBox* spinYMax_ = nullptr;
    QCheckBox* checkXLog_ = nullptr;
    QCheckBox* checkYLog_ = nullptr;
    QSpinBox* spinBins_ = nullptr;
    QComboBox* comboBinSum_ = nullptr;
    QComboBox* comboCumulation_ = nullptr;
    QLabel* labelBins_ = nullptr;
    QLabel* labelBinSum_ = nullptr;
    QLabel* labelCumulation_ = nullptr;
    QSpinBox* spinLX_ = nullptr;
    QSpinBox* spinLY_ = nullptr;
    QSpinBox* spinRX_ = nullptr;
    QSpinBox* spinRY_ = nullptr;
    QSpinBox* spinColumns_ = nullptr;
    QSpinBox* spinRows_ = nullptr;
    TDiagramPagePicture* picture_ = nullptr;
    QPushButton* buttonSave_ = nullptr;
};

}  // namespace ui
}  // namespace ae
