#pragma once
// The copy dialog: size (mm) and resolution of a plot's image on the clipboard.
#include <QDialog>
#include <QString>
#include <string>

class QLabel;
class QSpinBox;

namespace ae {
class AOptions;
}

namespace ae::ui {

class TRadioGroup;

class TTimeMarkForm : public QDialog {
    Q_OBJECT
public:
    // Filled from PrnWidth, PrnHeight and PrnDPI; title names the plot.
    TTimeMarkForm(AOptions& options, const QString& title, QWidget* parent = nullptr);

    QSpinBox* WidthEdit() const { return width_; }
    QSpinBox* HeightEdit() const { return height_; }
    TRadioGroup* DpiGroup() const { return dpi_; }
    QString PlotTitle() const;

    // OK: PrnWidth, PrnHeight and PrnDPI take the dialog's values.
    void accept() override;

private:
    AOptions& options_;
    QLabel* title_;
    QSpinBox* width_;
    QSpinBox* height_;
    TRadioGroup* dpi_;
};

// Modal over parent; true on OK (the options then hold the new size).
bool AskCopySize(QWidget* parent, AOptions& options, const std::string& title);

}  // namespace ae::ui
