#pragma once
// Translation of the converter windows from the current language file: the caption, hints,
// and the texts of labels, buttons, edits, check boxes and the language radio group.
class QWidget;

namespace ae::conv {

void LocalizeConverterForm(QWidget* window);

}  // namespace ae::conv
