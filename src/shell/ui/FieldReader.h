#pragma once
// Reads the fields of a dialog before anything is taken over: each field either converts or
// the first that does not is told to the user once, by its label's name, and focused, so the
// dialog stays open with nothing changed.
#include <QString>
#include <cstdint>
#include <string>

class QAbstractSpinBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace ae {
class UserPrompt;
}

namespace ae::ui {

class FieldReader {
public:
    explicit FieldReader(UserPrompt& prompt) : prompt_(prompt) {}

    // A whole number in [min, max]. The field is a line edit or a spin box; name is how the
    // message names it (NameOf its label, mostly).
    bool Int(QWidget* field, const QString& name, std::int32_t min, std::int32_t max, std::int32_t& out);
    bool UInt(QWidget* field, const QString& name, std::uint32_t& out);
    // A real number written with "." or ","; with nonZero, 0 is refused ("StrDivisorZero").
    bool Real(QWidget* field, const QString& name, double& out, bool nonZero = false);
    // The same for a single-precision field (a number beyond its range is refused).
    bool Real(QWidget* field, const QString& name, float& out);
    // A failure found by the caller: the message for that field.
    void Fail(QWidget* field, const QString& name, const std::string& message);

    // False when a field failed; the message then goes to the user (once) and the field gets
    // the focus.
    bool Report();
    bool Failed() const { return field_ != nullptr; }
    QWidget* FailedField() const { return field_; }

    // The text a field holds (a spin box without its prefix and suffix).
    static QString TextOf(const QWidget* field);
    // The same with the text given (a grid cell; field is the grid).
    bool RealText(QWidget* field, const QString& name, const QString& text, float& out);
    // A label's text without "&", blanks and a closing ":".
    static QString NameOf(const QLabel* label);

private:
    UserPrompt& prompt_;
    QWidget* field_ = nullptr;
    std::string message_;
};

}  // namespace ae::ui
