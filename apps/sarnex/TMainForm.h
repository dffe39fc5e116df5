#pragma once
// The main window of the batch filter: files, filter windows and expressions, treatment,
// options, report and common settings; runs, loads and saves filters.
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <string>

#include "filter/FilterForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QMenu;
class QAction;

namespace ae {
class SettingsStore;
namespace ui {
class TRadioGroup;
class TStringGrid;
class TFProtocolView;
}  // namespace ui

inline constexpr const char* kSarnexSettingsKey = "Software\\Quorvel\\AELumetra\\Sarnel";

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(SettingsStore& settings, QWidget* parent = nullptr);
    ~TMainForm() override;

    FilterForm ReadForm() const;
    void ApplyForm(const FilterForm& form);

    // Program arguments (without the program name) and dropped files.
    void AcceptCommandLine(const QStringList& args);
    void AcceptDroppedFiles(const QStringList& paths);

    void StartRun();                 // "&Start", F9
    void ClearWindows();             // "&Clear"
    bool LoadFilterFile(const QString& path);
    bool SaveFilterFile(const QString& path);
    // The report viewer on the current report path; null (after the message) when missing.
    ui::TFProtocolView* OpenReportViewer(bool modal);
    QString ReportFilePath() const;
    void SetLanguage(int language);  // 0 English, 1 Russian
    void ReadSettings();
    void SaveSettings();
    void Relocalize();               // window texts and grid titles
    // The whole form where the screen's available area allows (room left for the window frame),
    // with a scroll bar only where it does not.
    QSize FittingSize() const;

    QString workFolder() const { return workFolder_; }
    void setWorkFolder(const QString& folder) { workFolder_ = folder; }
    QString currentFilterFile() const { return filterFile_; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void BuildTray();
    void OnDatasets(int index);
    void UpdateReportControls(bool fromMakeReport);
    void SetGridTitles();
    void FitGridColumns();
    void PickDataFile(QLineEdit* field, bool save, const char* titleKey);
    void OpenFilter();
    void SaveFilter();
    void SaveFilterAs();
    void ChooseReportFolder();
    void ShowHelp();
    void ShowAbout();
    void LookupParameter(ui::TStringGrid* grid);
    void Info(const QString& text, const char* captionKey);

    SettingsStore& settings_;
    QString workFolder_;
    QString filterFile_;
    bool loading_ = false;
    bool suppressHelp_ = false;

    QLineEdit* editSource_;
    QLineEdit* editDest_;
    QPushButton* buttonStart_;
    QProgressBar* progress_;
    QLineEdit* editName_;
    std::array<ui::TStringGrid*, 4> grids_{};
    std::array<QCheckBox*, 4> joins_{};
    ui::TStringGrid* gridExpr_;
    ui::TRadioGroup* radioType_;
    ui::TRadioGroup* radioDatasets_;
    QLineEdit* editMPT_;
    QLineEdit* editLOCK_;
    QLineEdit* editBack_;
    QLineEdit* editForward_;
    QCheckBox* checkTDP_;
    QCheckBox* checkTR_;
    QCheckBox* checkEOT_;
    QCheckBox* checkReport_;
    ui::TRadioGroup* radioReport_;
    QLabel* labelReportFolder_;
    QLineEdit* editReportFolder_;
    QPushButton* buttonReportFolder_;
    QCheckBox* checkSaveFolder_;
    QCheckBox* checkSaveConfig_;
    ui::TRadioGroup* radioLanguage_;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_;
    QAction* restore_;
    QMenu* gridMenu_;
};

}  // namespace ae
