/*
 * Checks the settings store on real INI files, both through the store itself and through a plain
 * QSettings that looks at the same file. Registry-style key paths are split into organisation,
 * application and group, and AOptions writes itself to the store and reads itself back. Each test
 * that touches a file uses its own name in the shared temporary folder, so the tests do not depend
 * on their order. A writer sits in its own block and is destroyed before a reader opens the file,
 * because QSettings may hold changes back until then.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "shell/AOptions.h"
#include "shell/ui/QSettingsStore.h"

namespace ae::ui {

class SettingsUiTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void keyPathMapsToOrganisationApplicationGroup_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("organisation");
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("group");
        QTest::newRow("analysis") << "Software\\Quorvel\\AELumetra\\Veltis" << "Quorvel" << "AELumetra" << "Veltis";
        QTest::newRow("filter") << "Software\\Quorvel\\AELumetra\\Sarnel" << "Quorvel" << "AELumetra" << "Sarnel";
        // The group is the last part of the path, so Tools appears in none of the three results.
        QTest::newRow("deeper") << "Software\\Quorvel\\AELumetra\\Tools\\Pelkor" << "Quorvel" << "AELumetra" << "Pelkor";
    }
    void keyPathMapsToOrganisationApplicationGroup() {
        QFETCH(QString, path);
        const auto at = QSettingsStore::LocationOf(path.toStdString());
        QTEST(at.organisation, "organisation");
        QTEST(at.application, "application");
        QTEST(at.group, "group");
    }

    void optionsRoundTripThroughSettingsFile() {
        const QString file = dir.filePath(QStringLiteral("settings.ini"));
        AOptions o;
        o.colorScheme = 1;
        o.language = 1;
        o.startUpGraph = 1;
        o.lastUsedGraphNo = 4;
        o.SetPointSize(5);
        o.showGrid = true;
        // Cyrillic letters in the path check that text outside ASCII survives the file.
        o.lastDiagramsFile = "/home/user/Диаграммы/plots.xml";
        o.SetChannelChecked(3, false);
        {
            QSettingsStore store(file);
            o.WriteOptions(store);
        }
        // Values are text under the group named by the last key part.
        QSettings raw(file, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Veltis/ShowGrid")).toString(), QStringLiteral("1"));
        QCOMPARE(raw.value(QStringLiteral("Veltis/ColorScheme")).toString(), QStringLiteral("1"));
        // The channel ticks are stored as one text of 128 characters. Only channel 3 was cleared,
        // and its neighbour 4 is checked at the end to catch a shift by one.
        QCOMPARE(raw.value(QStringLiteral("Veltis/CheckedChan")).toString().size(), 128);

        QSettingsStore store(file);
        AOptions back;
        back.ReadOptions(store);
        QCOMPARE(back.colorScheme, 1);
        QCOMPARE(back.language, 1);
        QCOMPARE(back.lastUsedGraphNo, 4);
        QCOMPARE(back.pointSize, 5);
        QCOMPARE(back.halfPointSize, 2);
        QVERIFY(back.showGrid);
        QCOMPARE(back.lastDiagramsFile, o.lastDiagramsFile);
        QVERIFY(!back.ChannelChecked(3));
        QVERIFY(back.ChannelChecked(4));
    }

    void saveConfigFalseLeavesOtherValues() {
        const QString file = dir.filePath(QStringLiteral("noconfig.ini"));
        {
            QSettings raw(file, QSettings::IniFormat);
            // The file already holds 0 while the options will hold 2. With saveConfig off,
            // WriteOptions must leave the 0 and add just SaveConfig.
            raw.setValue(QStringLiteral("Veltis/ColorScheme"), QStringLiteral("0"));
        }
        AOptions o;
        o.saveConfig = false;
        o.colorScheme = 2;
        QSettingsStore store(file);
        o.WriteOptions(store);
        QCOMPARE(store.ValueNames(kVeltisSettingsKey), (std::vector<std::string>{"ColorScheme", "SaveConfig"}));
        // value_or turns a missing value into a failed comparison, where dereferencing an empty
        // optional would be undefined.
        QCOMPARE(store.ReadText(kVeltisSettingsKey, "ColorScheme").value_or(""), std::string("0"));
        QCOMPARE(store.ReadText(kVeltisSettingsKey, "SaveConfig").value_or(""), std::string("0"));
    }

    void missingAndForeignValues() {
        const QString file = dir.filePath(QStringLiteral("odd.ini"));
        {
            QSettings raw(file, QSettings::IniFormat);
            // Text that is not a number makes ReadInteger return the caller's default, here 2. The
            // same name in another group holds 9, which shows that the key path picks the group.
            raw.setValue(QStringLiteral("Veltis/PointSize"), QStringLiteral("big"));
            raw.setValue(QStringLiteral("Other/PointSize"), QStringLiteral("9"));
        }
        QSettingsStore store(file);
        QVERIFY(!store.ReadText(kVeltisSettingsKey, "ViewType"));
        QCOMPARE(store.ReadInteger(kVeltisSettingsKey, "PointSize", 2), 2);
        QCOMPARE(store.ReadInteger("Software\\Quorvel\\AELumetra\\Other", "PointSize", 2), 9);
    }
};

}  // namespace ae::ui

QTEST_MAIN(ae::ui::SettingsUiTest)
#include "SettingsUiTest.moc"
