#pragma once
// The statistics window: the five tables of the framed hits (amplitude distribution,
// statistic distribution, Local/Dynamic, pressure holds, MONPAC+) on text pages, and the ZIP
// chart. Everything is computed on construction for the current frames, checked channels,
// event view and test setup.
#include <QDialog>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

class QTabWidget;
class QTextEdit;

namespace ae {
class AAnalysisDoc;
class ATestStat;
class UserPrompt;
}

namespace ae::ui {

// Characters a table may take on its page; a longer table is cut and ends with a line saying so.
inline constexpr std::size_t kStatTableBuffer = 65535;
// A table as its page shows it: whole, or cut at the buffer with the "StrTableCut" line.
std::string PageTable(const std::string& table);

class TZipChartView : public QWidget {
    Q_OBJECT
public:
    TZipChartView(int scheme, QWidget* parent = nullptr) : QWidget(parent), scheme_(scheme) {}
    void SetStatistic(const ATestStat* stat) { stat_ = stat; update(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int scheme_;
    const ATestStat* stat_ = nullptr;
};

class TFDataStatistic : public QDialog {
    Q_OBJECT
public:
    enum Page { kAmplitude, kStatistic, kLocDyn, kHolds, kMonpac, kPageCount };

    TFDataStatistic(AAnalysisDoc& doc, UserPrompt& prompt, QWidget* parent = nullptr);
    ~TFDataStatistic() override;

    QTabWidget* Pages() const { return pages_; }
    QTextEdit* View(Page page) const { return views_[page]; }
    QString PageText(Page page) const;
    TZipChartView* Chart() const { return chart_; }
    const ATestStat* Statistic() const { return chartStat_; }
    QSize sizeHint() const override;

private:
    void Compute(AAnalysisDoc& doc, UserPrompt& prompt);

    QTabWidget* pages_;
    std::array<QTextEdit*, kPageCount> views_{};
    TZipChartView* chart_;
    std::unique_ptr<ATestStat> stat_;
    const ATestStat* chartStat_ = nullptr;
};

// Opens the window modally over parent.
void ShowDataStatistic(QWidget* parent, AAnalysisDoc& doc, UserPrompt& prompt);

}  // namespace ae::ui
