#pragma once
// SettingsStore over QSettings. A key path "Software\<organisation>\<application>\...\<name>"
// maps to QSettings(organisation, application) with the last part as group.
#include <QString>

#include "shell/SettingsStore.h"

namespace ae::ui {

class QSettingsStore final : public SettingsStore {
public:
    // The platform's per-user settings.
    QSettingsStore() = default;
    // One INI file for every key path (tests, a portable setup).
    explicit QSettingsStore(const QString& iniFile) : iniFile_(iniFile) {}

    std::optional<std::string> ReadText(const std::string& keyPath, const std::string& name) const override;
    void WriteText(const std::string& keyPath, const std::string& name, const std::string& value) override;
    std::vector<std::string> ValueNames(const std::string& keyPath) const override;
    // Writes pending changes to disk.
    void Sync();

    struct Location {
        QString organisation, application, group;
    };
    static Location LocationOf(const std::string& keyPath);

private:
    QString iniFile_;
};

}  // namespace ae::ui
