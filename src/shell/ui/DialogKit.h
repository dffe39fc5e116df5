#pragma once
// Building blocks every window of the suite shares: named widgets (the object name is the
// control's language-file key), dialog placement, the progress-bar adapter and the about box.
//
// A new dialog is built like this:
//     auto* ok = NamedButton(this, "ButtonOK", "&OK");       // built-in English text
//     ...
//     LocalizeForm(this);                                      // texts of the language file
//     PlaceDialog(this, owner);                                // before exec()
// and reports to the user through a UserPrompt (QtUserPrompt in the program, a scripted
// fake in tests) rather than through QMessageBox directly.
#include <QDialog>
#include <QRect>
#include <QString>

#include <cstdint>

#include "shell/UserPrompt.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ae::ui {

// Named widgets. Texts are UTF-8 built-in texts that LocalizeForm replaces by the language
// file's. Buttons are not auto-default: only a dialog's chosen default reacts to Enter.
QPushButton* NamedButton(QWidget* parent, const char* name, const char* text);
QLabel* NamedLabel(QWidget* parent, const char* name, const char* text);
QLineEdit* NamedEdit(QWidget* parent, const char* name, const char* text = "");
QCheckBox* NamedCheck(QWidget* parent, const char* name, const char* text);
QGroupBox* NamedGroup(QWidget* parent, const char* name, const char* text);
// An edit for at most `digits` decimal digits (an empty text allowed), as wide as its
// longest content and no wider.
QLineEdit* DigitsEdit(QWidget* parent, const char* name, int digits, const char* text);

// Where a dialog of the given frame size goes: centred over the owner's frame, then moved
// left and up so that it ends inside the screen's available area, and never beyond its left
// or top edge (the title bar stays reachable).
QRect PlacedGeometry(QSize dialog, const QRect& owner, const QRect& screen);
// Moves dialog there, for the owner's window (the screen's centre without an owner). Call it
// once the dialog has its controls and texts, before exec() or show().
void PlaceDialog(QWidget* dialog, const QWidget* owner);
// A minimum width that leaves the dialog's whole title visible beside the title-bar buttons;
// call it after the title is set (again after a translation).
void KeepTitleVisible(QWidget* dialog);
// PlaceDialog, then exec().
int ExecPlaced(QDialog& dialog, const QWidget* owner);

// A progress bar as the Progress of a long run on the window thread. The bar's range is the
// total (scaled down beyond int); a total of 0 leaves the bar empty at 0 instead of Qt's busy
// bar. The bar repaints whenever its value changes, without running the event loop, so the
// window takes no input during the run.
class BarProgress final : public Progress {
public:
    explicit BarProgress(QProgressBar* bar) : bar_(bar) {}
    void Report(std::uint64_t done, std::uint64_t total) override;

private:
    QProgressBar* bar_;
};

// The program's version from the build as four numbers, "1.0.0.0".
QString ProgramVersion();

// What differs between the programs' about boxes.
struct AboutBoxDesc {
    const char* section;      // language-file section and object name: "AboutBox", "ConvAboutBox"
    const char* caption;      // built-in caption
    const char* nameKey;      // [Messages] key of the program name (its translation)
    const char* name;         // built-in program name
    bool systemMemoryLoad;    // "Memory Used :" as the system's memory load in percent (else
                              // the program's own resident memory)
};

// About box: program icon, product line, program name, "Build :" with ProgramVersion(),
// "Memory Used :", and OK (also Escape). Child names: "ProgramName", "Version", "MemoryUsed",
// "ButtonOK".
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(const AboutBoxDesc& desc, QWidget* parent = nullptr);
};

// The about box, modal, placed over owner.
void ShowAboutBox(const AboutBoxDesc& desc, QWidget* owner);

}  // namespace ae::ui
