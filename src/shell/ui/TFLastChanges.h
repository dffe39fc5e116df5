#pragma once
// The viewer of the protocol of actions and of the last-changes document ("techinfo.rtf" in
// the program folder): a read-only text view with a one-panel status bar.
#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "shell/UserPrompt.h"

class QTextEdit;

namespace ae {
class AProtocol;
struct RtfDocument;
}

namespace ae::ui {

class TStatusBar;

inline constexpr const char* kLastChangesFileName = "techinfo.rtf";

class TFLastChanges : public QDialog {
    Q_OBJECT
public:
    explicit TFLastChanges(QWidget* parent = nullptr);

    // Caption "StrProtklView"; the lines as they are now, tabs kept; the status bar empty.
    void ShowProtocol(const std::vector<std::string>& lines);
    // The document's text with its bold, italic, underline and sizes; the path in the status bar.
    void ShowDocument(const RtfDocument& doc, const QString& path);

    QString Text() const;
    QString StatusText() const;
    QTextEdit* View() const { return view_; }
    QSize sizeHint() const override;

private:
    QTextEdit* view_;
    TStatusBar* status_;
};

// The protocol viewer, modal over parent.
void ShowProtocolView(QWidget* parent, const AProtocol& protocol);
// The last-changes viewer over the document at path ("techinfo.rtf" of the program folder);
// when the file is missing or unreadable, "StrFile" path "StrFileNotExist" (caption
// "StrErrorP") goes to prompt and nothing is returned.
std::unique_ptr<TFLastChanges> MakeLastChangesView(QWidget* parent, UserPrompt& prompt,
                                                   const std::string& path);
void ShowLastChanges(QWidget* parent, UserPrompt& prompt, const std::string& path);

}  // namespace ae::ui
