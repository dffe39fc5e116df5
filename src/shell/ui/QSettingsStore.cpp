/*
 * Keeps named string values in QSettings, at a place worked out from a registry-style key path.
 * Each read, write or listing opens its own QSettings for the path and drops it at the end, and
 * destroying it writes out pending changes.
 */
#include "shell/ui/QSettingsStore.h"

#include <QSettings>
#include <memory>

namespace ae::ui {
namespace {

std::unique_ptr<QSettings> Open(const QString& iniFile, const QSettingsStore::Location& at) {
    // With an INI file the organisation and application are not used; only the group tells key
    // paths apart.
    auto s = iniFile.isEmpty() ? std::make_unique<QSettings>(at.organisation, at.application)
                               : std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
    s->beginGroup(at.group);
    return s;
}

}  // namespace

// "Software\A\B\C\D" gives organisation A, application B and group D, with C dropped. Parts that
// are missing keep the defaults, so "Software\A\B" has the group "General".
QSettingsStore::Location QSettingsStore::LocationOf(const std::string& keyPath) {
    QStringList parts = QString::fromStdString(keyPath).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.front().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.pop_front();
    Location at{QStringLiteral("Quorvel"), QStringLiteral("AELumetra"), QStringLiteral("General")};
    if (parts.size() >= 1) at.organisation = parts[0];
    if (parts.size() >= 2) at.application = parts[1];
    if (parts.size() >= 3) at.group = parts.back();
    return at;
}

std::optional<std::string> QSettingsStore::ReadText(const std::string& keyPath, const std::string& name) const {
    auto s = Open(iniFile_, LocationOf(keyPath));
    const QString key = QString::fromStdString(name);
    if (!s->contains(key)) return std::nullopt;
    return s->value(key).toString().toStdString();
}

void QSettingsStore::WriteText(const std::string& keyPath, const std::string& name, const std::string& value) {
    auto s = Open(iniFile_, LocationOf(keyPath));
    s->setValue(QString::fromStdString(name), QString::fromStdString(value));
}

std::vector<std::string> QSettingsStore::ValueNames(const std::string& keyPath) const {
    auto s = Open(iniFile_, LocationOf(keyPath));
    std::vector<std::string> names;
    QStringList keys = s->childKeys();
    keys.sort();
    for (const QString& k : keys) names.push_back(k.toStdString());
    return names;
}

void QSettingsStore::Sync() {
    // QSettings objects on the same file share their data within a process, so syncing a temporary
    // one is enough.
    if (!iniFile_.isEmpty()) QSettings(iniFile_, QSettings::IniFormat).sync();
}

}  // namespace ae::ui
