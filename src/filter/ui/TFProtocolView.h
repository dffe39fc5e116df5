#pragma once
// The report viewer: the report file in a read-only view with find, copy and save.
#include <QDialog>
#include <QString>

class QAction;
class QLineEdit;
class QPlainTextEdit;

namespace ae::ui {

class TStatusBar;

class TFProtocolView : public QDialog {
    Q_OBJECT
public:
    explicit TFProtocolView(QWidget* parent = nullptr);

    // Shows the file; false when it cannot be read.
    bool LoadFile(const QString& path);
    QString Text() const;
    // Searches with matching case from the end of the selection; selects the match.
    bool FindNext(const QString& what);
    QString SelectedText() const;
    // Writes the shown text: RTF for a ".rtf" name, plain text otherwise. False on failure.
    bool SaveTo(const QString& path) const;
    void Relocalize();

private:
    void SaveAs();
    void OpenFind();

    QPlainTextEdit* view_;
    TStatusBar* status_;
    QDialog* find_ = nullptr;
    QLineEdit* findText_ = nullptr;
};

// Plain text as a minimal RTF document (one paragraph per line, non-ASCII as \u escapes).
QByteArray PlainTextToRtf(const QString& text);

}  // namespace ae::ui
