#pragma once
// A captioned group of radio buttons built from an item list, with one selected index.
#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QGridLayout;

namespace ae::ui {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    // Replaces the buttons; the selected index stays when still valid, else item 0.
    // itemClicked fires as for a programmatic selection.
    void setItems(const QStringList& items);
    QStringList items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }

    // -1 when nothing is selected. Setting it fires itemClicked when it changes.
    int itemIndex() const;
    void setItemIndex(int index);
    void setColumns(int columns);

signals:
    // The selection changed, by the user or by setItemIndex.
    void itemClicked(int index);

private:
    void rebuild(int select);

    QStringList items_;
    QButtonGroup buttons_;
    QGridLayout* layout_ = nullptr;
    int columns_ = 1;
};

}  // namespace ae::ui
