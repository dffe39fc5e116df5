/*
 * Reads typed values out of edit fields and remembers the first one that fails. Each reader method
 * takes the field's text, parses and checks it, and writes its out parameter only on success, so a
 * caller can read a whole form in a row and then call Report once. Fail and Report share field_,
 * which is both the widget to return to and the sign that something failed.
 */
#include "shell/ui/FieldReader.h"

#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <cmath>

#include "shell/LangText.h"
#include "shell/NumberText.h"
#include "shell/SettingsStore.h"
#include "shell/UserPrompt.h"

namespace ae::ui {

// cleanText leaves out a spin box's prefix and suffix, which would not parse. Other widget types
// give an empty text.
QString FieldReader::TextOf(const QWidget* field) {
    if (auto* spin = qobject_cast<const QSpinBox*>(field)) return spin->cleanText();
    if (auto* edit = qobject_cast<const QLineEdit*>(field)) return edit->text();
    return {};
}

QString FieldReader::NameOf(const QLabel* label) {
    if (!label) return {};
    // "&Width :" loses its mnemonic mark, then the colon, then the blank before it, and ends as
    // "Width".
    QString name = label->text();
    name.remove(QLatin1Char('&'));
    name = name.trimmed();
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    return name.trimmed();
}

void FieldReader::Fail(QWidget* field, const QString& name, const std::string& message) {
    if (field_) return;  // the first failure is the one told
    // field must not be null: Report takes a null field_ as success.
    field_ = field;
    message_ = name.isEmpty() ? message : name.toStdString() + ": " + message;
}

bool FieldReader::Int(QWidget* field, const QString& name, std::int32_t min, std::int32_t max,
                      std::int32_t& out) {
    const std::string text = TextOf(field).toStdString();
    // A number beyond 32 bits, such as 3000000000, already fails here and is told as not an
    // integer rather than out of range.
    const auto v = ParseInt32(text);
    if (!v) {
        Fail(field, name, LangFormat("StrNotInteger", text));
        return false;
    }
    if (*v < min || *v > max) {
        Fail(field, name, LangFormat("StrValueRange", std::to_string(min) + ".." + std::to_string(max)));
        return false;
    }
    out = *v;
    return true;
}

bool FieldReader::UInt(QWidget* field, const QString& name, std::uint32_t& out) {
    const std::string text = TextOf(field).toStdString();
    const auto b = text.find_first_not_of(" \t");
    const auto e = text.find_last_not_of(" \t");
    const std::string t = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    std::uint64_t v = 0;
    // Ten digits are enough for 4294967295, and ten nines still fit in 64 bits, so the sum cannot
    // wrap for an accepted length. Signs are refused by the digit check.
    bool ok = !t.empty() && t.size() <= 10;
    for (char c : t) {
        if (c < '0' || c > '9') {
            ok = false;
            break;
        }
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (!ok || v > 0xFFFFFFFFull) {
        Fail(field, name, LangFormat("StrNotInteger", text));
        return false;
    }
    out = static_cast<std::uint32_t>(v);
    return true;
}

bool FieldReader::Real(QWidget* field, const QString& name, double& out, bool nonZero) {
    const std::string text = TextOf(field).toStdString();
    double v = 0;
    if (!ParseSetupFloat(text, v)) {
        Fail(field, name, LangFormat("StrNotFloat", text));
        return false;
    }
    // For values used as divisors; -0.0 compares equal to 0.0 and is refused too.
    if (nonZero && v == 0.0) {
        Fail(field, name, LangText("StrDivisorZero"));
        return false;
    }
    out = v;
    return true;
}

bool FieldReader::Real(QWidget* field, const QString& name, float& out) {
    return RealText(field, name, TextOf(field), out);
}

bool FieldReader::RealText(QWidget* field, const QString& name, const QString& text, float& out) {
    double v = 0;
    // The second test catches numbers that fit a double but not a float, such as 1e39.
    if (!ParseSetupFloat(text.toStdString(), v) || !std::isfinite(static_cast<float>(v))) {
        Fail(field, name, LangFormat("StrNotFloat", text.toStdString()));
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

bool FieldReader::Report() {
    if (!field_) return true;
    prompt_.Message(LangText("StrError"), message_, PromptIcon::Error);
    // Focus moves after the message is acknowledged, and the selected text lets the user type the
    // correction straight over it.
    field_->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field_)) edit->selectAll();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field_)) spin->selectAll();
    return false;
}

}  // namespace ae::ui
