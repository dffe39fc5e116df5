#pragma once
// The main window of the analysis program: the pages of plots, the channels panel, the tool
// bar, the menus with every action, the status bar; the program's start and end.
#include <QApplication>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "analysis/AAnalysisDoc.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QToolBar;
class QWidget;

namespace ae {

class SettingsStore;
class UserPrompt;
class TLMPageControl;
namespace ui {
class TStatusBar;
}

inline constexpr const char* kVltCaption = "AE Veltis";
inline constexpr const char* kHelpFileName = "LMWIN.CHM";
inline constexpr const char* kTestSetupFile = "veltan.INI";  // the program's name with ".INI"

// What the window is started with.
struct VltStart {
    SettingsStore* settings = nullptr;  // the per-user settings (required)
    UserPrompt* prompt = nullptr;       // message boxes when null
    // Folder of the shipped and written files (tests); empty: shipped files beside the program
    // or installed, written files where the user may write.
    std::string programFolder;
    QStringList arguments;              // program arguments without the program name
    // Chooses a data file in the open (save = false) or save dialog; empty when cancelled.
    // The file dialogs when empty.
    std::function<QString(bool save)> askDataFile;
};

// The 128 channel boxes in two columns (1-32 then 65-96 left, 33-64 then 97-128 right),
// with "All" and "Refresh" below.
class TChannelsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TChannelsPanel(QWidget* parent = nullptr);
    // Creates the entries once; each box checked when its channel is checked in options.
    void CreateEntries(const AOptions& options);
    bool HasEntries() const { return boxes_[0] != nullptr; }
    QCheckBox* Box(int channel) const { return boxes_[static_cast<std::size_t>(channel - 1)]; }
    void SetAll(bool checked);
    QWidget* allButton = nullptr;
    QWidget* refreshButton = nullptr;

private:
    std::array<QCheckBox*, kChannelCount> boxes_{};
    QWidget* grid_ = nullptr;
};

class TVltMain : public QMainWindow, public AAnalysisView {
    Q_OBJECT
public:
    explicit TVltMain(const VltStart& start, QWidget* parent = nullptr);
    ~TVltMain() override;

    // Entry points of the windows opened by actions.
    void ShowOptionsDialog();
    void ShowTestSetupDialog();
    void ShowStatistics();
    void ShowDataView();
    void ShowDataInfo();
    void ShowDiagramManager();
    void ShowZoomDialog();
    void ShowProtocolView();
    void ShowLastChanges();
    void ShowAbout();

    // "Open data file..", "Save data as.." without their dialogs.
    bool OpenDataFile(const std::string& path);
    bool SaveDataAs(const std::string& path);
    // Counters of the data set in status-bar panels 1..5.
    void RefreshStatus() override;
    // Reloads the window's texts from the current language file.
    void Relocalize();

    // The options are written, "VLT closed" added and the protocol file written (with
    // WriteReport); once, at the first close or at destruction.
    void Shutdown();

    QAction* Action(const char* name) const;
    AAnalysisDoc& Document() { return *doc_; }
    AOptions& Options() { return doc_->Options(); }
    AProtocol& Protocol() { return doc_->Protocol(); }
    TCommonData& Common() { return doc_->Selection(); }
    TLMPageControl* PageControl() const { return pages_; }
    TChannelsPanel* ChannelsPanel() const { return channels_; }
    QToolBar* ToolBar() const { return toolBar_; }
    ui::TStatusBar* Status() const { return status_; }
    UserPrompt& Prompt() { return *prompt_; }
    // A shipped file (language file, test setup, help file) and the folder of written files.
    std::string ShippedFile(const std::string& name) const;
    std::string WriteFolder() const;
    // How many times the one-time start has run (tests: once, whatever the show events).
    int StartCount() const { return startCount_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QAction* MakeAction(const char* name, const char* text, std::function<void()> run);
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void StartOnce();
    void SetViewType(int type);
    void DockToolBar(int align);
    int ToolBarAlignOf() const;
    void ShowHelpTopic(int topic);
    // The open or save dialog; empty when cancelled.
    QString AskDataFile(bool save);
    void OpenDialog();
    void SaveDialog();
    // Runs an action; errors become one message box, the program and its data stay.
    void Guarded(const std::function<void()>& run);
    void Scroll(bool right);

    std::string folder_;
    SettingsStore& settings_;
    std::unique_ptr<UserPrompt> ownPrompt_;
    UserPrompt* prompt_ = nullptr;
    std::function<QString(bool)> askDataFile_;
    QStringList arguments_;
    std::string helpFile_;

    std::unique_ptr<AAnalysisDoc> doc_;

    TLMPageControl* pages_ = nullptr;
    TChannelsPanel* channels_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    ui::TStatusBar* status_ = nullptr;
    QActionGroup* viewGroup_ = nullptr;
    QActionGroup* alignGroup_ = nullptr;
    int startCount_ = 0;
    bool shutDown_ = false;
    bool diagramManagerOpened_ = false;  // later openings start from the pages' diagram file
};

// The application of the analysis program: an error that reaches the event loop is shown in
// the standard error box, and the program goes on.
class TVltApplication : public QApplication {
public:
    TVltApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The standard error box for an error that reached the top.
void ShowTopLevelError(const std::string& text);

}  // namespace ae
