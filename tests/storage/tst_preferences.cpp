#include "storage/preferences.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

class TestPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QFile::remove(Prefs::store().fileName()); }

    void storeIsTheUsersAlone_data()
    {
        QTest::addColumn<bool>("existing"); // a file open to others is there from before
        QTest::addRow("made new") << false;
        QTest::addRow("left open by an earlier version") << true;
    }

    // Also after the store's own writes, which replace the file.
    void storeIsTheUsersAlone()
    {
        QFETCH(bool, existing);
        const QString path = Prefs::store().fileName();
        QVERIFY(!QFile::exists(path));
        if (existing) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QVERIFY(old.write("[General]\nguid=abc\n") > 0);
            old.close();
            QVERIFY(old.setPermissions(old.permissions() | QFile::ReadGroup | QFile::ReadOther));
        }
        Prefs::keepStorePrivate();
        Prefs::store().setValue(QLatin1String(Prefs::ServiceUrl), "https://service.example");
        const auto open = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QFileInfo file(path);
        QVERIFY(file.exists());
        QCOMPARE(file.permissions() & open, QFile::Permissions());
        QVERIFY(file.permissions() & QFile::ReadOwner);
        QCOMPARE(Prefs::readString(Prefs::Guid, ""), existing ? "abc" : "");
        QCOMPARE(Prefs::readString(Prefs::ServiceUrl, ""), "https://service.example");
    }

    void emptyStoreReadsDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("fallback");
        QTest::addColumn<int>("expected");
        QTest::addRow("away minutes")
            << Prefs::InactiveMinutes << Prefs::InactiveMinutesDefault << 0;
        QTest::addRow("away seconds")
            << Prefs::InactiveSeconds << Prefs::InactiveSecondsDefault << 20;
        QTest::addRow("away total")
            << Prefs::InactiveSecondsTotal << Prefs::InactiveSecondsTotalDefault << 20;
        QTest::addRow("capture minutes")
            << Prefs::ScreenshotMinutes << Prefs::ScreenshotMinutesDefault << 0;
        QTest::addRow("capture seconds")
            << Prefs::ScreenshotSeconds << Prefs::ScreenshotSecondsDefault << 30;
        QTest::addRow("capture total")
            << Prefs::ScreenshotSecondsTotal << Prefs::ScreenshotSecondsTotalDefault << 30;
        QTest::addRow("quality") << Prefs::ScreenshotQuality << Prefs::ScreenshotQualityDefault
                                 << 30;
    }

    void emptyStoreReadsDefaults()
    {
        QFETCH(QString, key);
        QFETCH(int, fallback);
        QFETCH(int, expected);
        QVERIFY(!Prefs::store().contains(key));
        QCOMPARE(Prefs::readInt(key.toLatin1().constData(), fallback), expected);
        QCOMPARE(Prefs::readString(Prefs::Guid, Prefs::GuidDefault), QString());
    }

    void handEditedValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored"); // as the file holds it after a hand edit
        QTest::addColumn<int>("fallback");
        QTest::addColumn<int>("expected");
        QTest::addRow("a word") << Prefs::ScreenshotSecondsTotal << QVariant("often")
                                << Prefs::ScreenshotSecondsTotalDefault << 30;
        QTest::addRow("empty") << Prefs::ScreenshotQuality << QVariant("")
                               << Prefs::ScreenshotQualityDefault << 30;
        QTest::addRow("beyond an int") << Prefs::InactiveSecondsTotal << QVariant("99999999999")
                                       << Prefs::InactiveSecondsTotalDefault << 20;
        QTest::addRow("a fraction") << Prefs::ScreenshotQuality << QVariant("55.5")
                                    << Prefs::ScreenshotQualityDefault << 30;
        QTest::addRow("a list") << Prefs::ScreenshotSecondsTotal << QVariant(QStringList{"1", "2"})
                                << Prefs::ScreenshotSecondsTotalDefault << 30;
        QTest::addRow("a number as text")
            << Prefs::ScreenshotQuality << QVariant("-1") << Prefs::ScreenshotQualityDefault << -1;
        QTest::addRow("a number") << Prefs::ScreenshotSecondsTotal << QVariant(7)
                                  << Prefs::ScreenshotSecondsTotalDefault << 7;
    }

    void handEditedValues()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(int, fallback);
        QFETCH(int, expected);
        Prefs::store().setValue(key, stored);
        QCOMPARE(Prefs::readInt(key.toLatin1().constData(), fallback), expected);
        Prefs::store().remove(key);
    }

    void storeIsTheUsersOwn()
    {
        Prefs::store().setValue(QLatin1String(Prefs::ScreenshotQuality), 55);
        QCOMPARE(Prefs::readInt(Prefs::ScreenshotQuality, Prefs::ScreenshotQualityDefault), 55);
        QSettings settings = Prefs::store();
        settings.sync();
        // Stored where the README says, under the organisation and application names.
        QCOMPARE(QFileInfo(settings.fileName()).fileName(), QStringLiteral("Brisko-Tolvy.conf"));
        QCOMPARE(QFileInfo(settings.fileName()).dir().dirName(), QStringLiteral("Corvane"));
    }
};

TOLVY_TEST_MAIN(TestPreferences, QCoreApplication)
#include "tst_preferences.moc"
