#include "storage/preferences.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QFileInfo>

class TestPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
