#pragma once
// The data view: the framed hits one per line under a header label, optionally as events with
// their second hits, at most 10,000 lines; and the data file information window.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QTextEdit;

namespace ae {
class AAnalysisDoc;
class UserPrompt;
}

namespace ae::ui {

inline constexpr std::size_t kDataViewMaxLines = 10000;

class TFDataView : public QDialog {
    Q_OBJECT
public:
    // Ticks "Event view" when the main window's event view is on, then fills the list.
    TFDataView(AAnalysisDoc& doc, UserPrompt& prompt, QWidget* parent = nullptr);

    void Fill();
    QLabel* Header() const { return header_; }
    QTextEdit* List() const { return list_; }
    QCheckBox* EventBox() const { return events_; }
    QCheckBox* ShadowBox() const { return shadows_; }
    QSize sizeHint() const override;

private:
    AAnalysisDoc& doc_;
    UserPrompt& prompt_;
    QLabel* header_;
    QTextEdit* list_;
    QCheckBox* events_;
    QCheckBox* shadows_;
};

class TFDataInfo : public QDialog {
    Q_OBJECT
public:
    // "StrFileName" and the file name, an empty line, the data file's description; a failure
    // (the file gone) is shown in a warning box and the view cleared.
    TFDataInfo(AAnalysisDoc& doc, UserPrompt& prompt, QWidget* parent = nullptr);

    QTextEdit* View() const { return view_; }
    QSize sizeHint() const override;

private:
    QTextEdit* view_;
};

// Open the windows modally over parent.
void ShowDataView(QWidget* parent, AAnalysisDoc& doc, UserPrompt& prompt);
void ShowDataInfo(QWidget* parent, AAnalysisDoc& doc, UserPrompt& prompt);

}  // namespace ae::ui
