#include "online/weblinks.h"
#include "reports/rounding.h"
#include "storage/database.h"
#include "storage/preferences.h"
#include "storage/projectstore.h"
#include "testmain.h"
#include "ui/settings/settings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QUrlQuery>

class TestSettings : public QObject
{
    Q_OBJECT

    static QSpinBox *box(Settings &dialog, const char *name)
    {
        return dialog.findChild<QSpinBox *>(QLatin1String(name));
    }
    static QDoubleSpinBox *budget(Settings &dialog)
    {
        return dialog.findChild<QDoubleSpinBox *>(QStringLiteral("storageLimit"));
    }
    static void press(Settings &dialog, QDialogButtonBox::StandardButton which)
    {
        dialog.findChild<QDialogButtonBox *>("buttonBox")->button(which)->click();
    }
    // A click on the box, then on the entry of that text in the list that opens; false when
    // the list did not open or has no such entry.
    static bool choose(Settings &dialog, const char *name, const QString &text)
    {
        auto *box = dialog.findChild<QComboBox *>(QLatin1String(name));
        if (!box || !clickOn(box))
            return false;
        QAbstractItemView *list = box->view();
        if (!QTest::qWaitFor([&] { return list->isVisible(); }, 5000))
            return false;
        QTest::qWait(QApplication::doubleClickInterval()); // not the click that opened it
        const int row = box->findText(text);
        if (row < 0)
            return false;
        const QRect item = list->visualRect(list->model()->index(row, 0));
        QWidget *popup = list->window();
        QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {},
                          list->viewport()->mapTo(popup, item.center()));
        return QTest::qWaitFor([&] { return !list->isVisible(); }, 5000) &&
               box->currentText() == text;
    }
    // A click of the pointer on the middle of widget, through its window.
    static bool clickOn(QWidget *widget)
    {
        QWidget *top = widget->window();
        if (!top->isVisible())
            top->show();
        if (!QTest::qWaitForWindowExposed(top))
            return false;
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(top, widget->rect().center()));
        return true;
    }
    static QPushButton *button(Settings &dialog, QDialogButtonBox::StandardButton which)
    {
        return dialog.findChild<QDialogButtonBox *>("buttonBox")->button(which);
    }
    static QString shown(Settings &dialog, const char *name)
    {
        return dialog.findChild<QComboBox *>(QLatin1String(name))->currentText();
    }
    static bool enabled(Settings &dialog, const char *name)
    {
        return dialog.findChild<QComboBox *>(QLatin1String(name))->isEnabled();
    }

    static int stored(const char *key)
    {
        return Prefs::store().value(QLatin1String(key), -99).toInt();
    }

private Q_SLOTS:
    // The dialog reads and writes the billed titles in the program's database.
    void initTestCase()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        QCOMPARE(
            Storage::openDatabase(db, testProfile().filePath(QStringLiteral("tolvy.db"))).status,
            Storage::OpenResult::Opened);
    }

    void cleanup() { Prefs::store().clear(); }

    void billedAbsences()
    {
        {
            Settings dialog(nullptr);
            auto *titles = dialog.findChild<QLineEdit *>("billableTitles");
            QCOMPARE(titles->text(), QStringLiteral("Not away, Other, Work"));
            titles->setText(QStringLiteral(" Work ,Meeting,, Reading"));
            press(dialog, QDialogButtonBox::Ok);
        }
        QCOMPARE(Storage::ProjectStore::billableTitles(),
                 (QStringList{"Meeting", "Reading", "Work"}));
        {
            Settings dialog(nullptr);
            QCOMPARE(dialog.findChild<QLineEdit *>("billableTitles")->text(),
                     QStringLiteral("Meeting, Reading, Work"));
            dialog.findChild<QLineEdit *>("billableTitles")->setText(QStringLiteral("Work"));
            press(dialog, QDialogButtonBox::Cancel);
        }
        QCOMPARE(Storage::ProjectStore::billableTitles(),
                 (QStringList{"Meeting", "Reading", "Work"}));
        QVERIFY(
            Storage::ProjectStore::setBillableTitles(Storage::ProjectStore::DefaultBillableTitles));
    }

    void firstRunShowsTheDefaults()
    {
        Settings dialog(nullptr);
        QCOMPARE(box(dialog, "minutes")->value(), 0);
        QCOMPARE(box(dialog, "seconds")->value(), 20);
        QCOMPARE(box(dialog, "screenshot_minutes")->value(), 0);
        QCOMPARE(box(dialog, "screenshot_seconds")->value(), 30);
        QCOMPARE(box(dialog, "quality")->value(), 30);
    }

    // The budget, the blur and the exclusions go to their keys and come back; a list the
    // user emptied stays empty rather than turning into the built-in one again.
    void privacyAndBudgetKeepWhatWasEntered_data()
    {
        QTest::addColumn<QString>("exclusions");
        QTest::addColumn<QStringList>("kept");
        QTest::addRow("two entries")
            << QStringLiteral("Vault\n\n  re:^Bank .*  \n") << QStringList{"Vault", "re:^Bank .*"};
        QTest::addRow("emptied") << QString() << QStringList{QString()};
    }

    void privacyAndBudgetKeepWhatWasEntered()
    {
        QFETCH(QString, exclusions);
        QFETCH(QStringList, kept);
        {
            Settings dialog(nullptr);
            QCOMPARE(budget(dialog)->value(), 10.0);
            QCOMPARE(box(dialog, "fullImageMaxDays")->text(), QStringLiteral("never"));
            QVERIFY(!dialog.findChild<QCheckBox *>("blurScreenshots")->isChecked());
            auto *list = dialog.findChild<QPlainTextEdit *>("excludeWindows");
            QVERIFY(list->toPlainText().split('\n').contains(QStringLiteral("KeePassXC")));
            // The key is never shown as typed.
            QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit")->echoMode(), QLineEdit::Password);

            // Typed as the user does, in the box's steps of a tenth of a GB.
            budget(dialog)->selectAll();
            QTest::keyClicks(budget(dialog), QStringLiteral("0.3"));
            box(dialog, "fullImageMaxDays")->setValue(14);
            dialog.findChild<QCheckBox *>("blurScreenshots")->setChecked(true);
            list->setPlainText(exclusions);
            press(dialog, QDialogButtonBox::Ok);
        }
        QCOMPARE(stored(Prefs::StorageLimitMb), 307);
        QCOMPARE(stored(Prefs::FullImageMaxDays), 14);
        QCOMPARE(Prefs::store().value(QLatin1String(Prefs::BlurScreenshots)).toBool(), true);
        QCOMPARE(Prefs::store().value(QLatin1String(Prefs::ExcludeWindows)).toStringList(), kept);

        Settings again(nullptr);
        QCOMPARE(budget(again)->value(), 0.3);
        QCOMPARE(budget(again)->text(), QStringLiteral("0.3 GB"));
        QCOMPARE(box(again, "fullImageMaxDays")->value(), 14);
        QVERIFY(again.findChild<QCheckBox *>("blurScreenshots")->isChecked());
        QCOMPARE(again.findChild<QPlainTextEdit *>("excludeWindows")->toPlainText(),
                 kept.join('\n'));
    }

    void okStoresTheValuesAndTotals_data()
    {
        QTest::addColumn<QList<int>>("entered"); // min, sec, capture min, capture sec, quality
        QTest::addColumn<int>("awayTotal");
        QTest::addColumn<int>("captureTotal");
        QTest::addRow("2 min 60 s away") << QList<int>{2, 60, 0, 30, 30} << 180 << 30;
        QTest::addRow("largest interval") << QList<int>{0, 20, 1440, 60, 30} << 20 << 86460;
        QTest::addRow("quality -1") << QList<int>{1, 5, 0, 30, -1} << 65 << 30;
    }

    void okStoresTheValuesAndTotals()
    {
        QFETCH(QList<int>, entered);
        QFETCH(int, awayTotal);
        QFETCH(int, captureTotal);
        {
            Settings dialog(nullptr);
            const char *names[] = {"minutes", "seconds", "screenshot_minutes", "screenshot_seconds",
                                   "quality"};
            for (int i = 0; i < 5; ++i)
                box(dialog, names[i])->setValue(entered[i]);
            dialog.findChild<QLineEdit *>("lineEdit")->setText(QStringLiteral("secret"));
            press(dialog, QDialogButtonBox::Ok);
        }
        QCOMPARE(stored(Prefs::InactiveMinutes), entered[0]);
        QCOMPARE(stored(Prefs::InactiveSeconds), entered[1]);
        QCOMPARE(stored(Prefs::InactiveSecondsTotal), awayTotal);
        QCOMPARE(stored(Prefs::ScreenshotMinutes), entered[2]);
        QCOMPARE(stored(Prefs::ScreenshotSeconds), entered[3]);
        QCOMPARE(stored(Prefs::ScreenshotSecondsTotal), captureTotal);
        QCOMPARE(stored(Prefs::ScreenshotQuality), entered[4]);

        // Opened again: the stored values, and no API key kept anywhere.
        Settings again(nullptr);
        QCOMPARE(box(again, "quality")->value(), entered[4]);
        QVERIFY(again.findChild<QLineEdit *>("lineEdit")->text().isEmpty());
        QSettings store = Prefs::store();
        for (const QString &key : store.allKeys())
            QVERIFY(!store.value(key).toString().contains(QStringLiteral("secret")));
    }

    // 0 s in all is no interval: the seconds go down to 0 only beside whole minutes.
    void noIntervalOfZero_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("total");
        QTest::addRow("away threshold")
            << "minutes"
            << "seconds" << QString::fromLatin1(Prefs::InactiveSecondsTotal);
        QTest::addRow("capture interval")
            << "screenshot_minutes"
            << "screenshot_seconds" << QString::fromLatin1(Prefs::ScreenshotSecondsTotal);
    }
    void noIntervalOfZero()
    {
        QFETCH(QString, minutes);
        QFETCH(QString, seconds);
        QFETCH(QString, total);
        Settings dialog(nullptr);
        QSpinBox *mins = box(dialog, minutes.toLatin1().constData());
        QSpinBox *secs = box(dialog, seconds.toLatin1().constData());
        mins->setValue(2);
        secs->setValue(0);
        QCOMPARE(secs->value(), 0); // two whole minutes
        mins->setValue(0);
        QCOMPARE(secs->value(), 1);
        secs->setValue(0);
        QCOMPARE(secs->value(), 1);
        press(dialog, QDialogButtonBox::Ok);
        QCOMPARE(stored(total.toLatin1().constData()), 1);
    }

    void cancelStoresNothing()
    {
        Settings dialog(nullptr);
        box(dialog, "seconds")->setValue(45);
        press(dialog, QDialogButtonBox::Cancel);
        QVERIFY(Prefs::store().allKeys().isEmpty());
    }

    void handEditedWordsShowAsDefaults()
    {
        Prefs::store().setValue(QLatin1String(Prefs::ScreenshotSeconds), QStringLiteral("often"));
        Prefs::store().setValue(QLatin1String(Prefs::ScreenshotQuality), QStringLiteral("best"));
        Settings dialog(nullptr);
        QCOMPARE(box(dialog, "screenshot_seconds")->value(), 30);
        QCOMPARE(box(dialog, "quality")->value(), 30);
    }

    void onlyWebAddressesAreBases_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("base"); // empty: the built-in default
        QTest::addRow("https") << "https://tolvy.example.org/sub/"
                               << "https://tolvy.example.org/sub";
        QTest::addRow("http, upper case") << "HTTP://Tolvy.Example:8080"
                                          << "http://tolvy.example:8080";
        QTest::addRow("a file") << "file:///etc/passwd"
                                << "";
        QTest::addRow("script") << "javascript:alert(1)"
                                << "";
        QTest::addRow("no host") << "https://"
                                 << "";
        QTest::addRow("no scheme") << "tolvy.example.org"
                                   << "";
        QTest::addRow("not an address") << "http://exa mple.org/"
                                        << "";
        QTest::addRow("empty") << ""
                               << "";
    }

    void onlyWebAddressesAreBases()
    {
        QFETCH(QString, stored);
        QFETCH(QString, base);
        Prefs::store().setValue(QLatin1String(Prefs::ServiceUrl), stored);
        Prefs::store().setValue(QLatin1String(Prefs::MakerUrl), stored);
        const QString expectedService = base.isEmpty() ? Prefs::ServiceUrlDefault : base;
        const QString expectedMaker = base.isEmpty() ? Prefs::MakerUrlDefault : base;
        QCOMPARE(WebLinks::bugPage(), QUrl(expectedService + "/site/bug"));
        QCOMPARE(WebLinks::serviceUrl("/upload"), QUrl(expectedService + "/upload"));
        QCOMPARE(WebLinks::productPage(), QUrl(expectedMaker + "/software/automatic-screenshots/"));
    }

    void sharePagesCarryTheirQueries_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QStringList>("keys");
        QTest::addRow("Twitter") << WebLinks::twitterShare() << QStringList{"text", "url"};
        QTest::addRow("Facebook") << WebLinks::facebookShare() << QStringList{"u"};
    }

    void sharePagesCarryTheirQueries()
    {
        QFETCH(QUrl, url);
        QFETCH(QStringList, keys);
        const QUrlQuery query(url);
        QStringList found;
        for (const auto &item : query.queryItems())
            found << item.first;
        QCOMPARE(found, keys);
        const QString product = WebLinks::productPage().toString();
        QCOMPARE(query.queryItemValue(keys.last(), QUrl::FullyDecoded), product);
        QVERIFY(product.endsWith(QStringLiteral("/software/automatic-screenshots/")));
        if (keys.first() == QLatin1String("text")) {
            QVERIFY(query.queryItemValue("text", QUrl::FullyDecoded)
                        .startsWith(QStringLiteral("Check out Brisko Tolvy,")));
            QVERIFY(!url.toString(QUrl::FullyEncoded).contains(' '));
        }
    }

    // The rule is chosen with the pointer, shown in words as it is chosen, stored by OK and
    // shown again; the step and the direction mean nothing without a step.
    void roundingOfBilledTime_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("per");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("perDayAndTask");
        QTest::addColumn<bool>("up");
        QTest::addRow("15 minutes per day and task, up") << "15 minutes"
                                                         << "Day and task"
                                                         << "Up" << 15 << true << true;
        QTest::addRow("6 minutes per interval, nearest") << "6 minutes"
                                                         << "Interval"
                                                         << "Nearest" << 6 << false << false;
        QTest::addRow("1 minute up") << "1 minute"
                                     << "Interval"
                                     << "Up" << 1 << false << true;
        QTest::addRow("30 minutes per day and task") << "30 minutes"
                                                     << "Day and task"
                                                     << "Nearest" << 30 << true << false;
        QTest::addRow("none") << "None"
                              << ""
                              << "" << 0 << false << false;
    }

    void roundingOfBilledTime()
    {
        QFETCH(QString, step);
        QFETCH(QString, per);
        QFETCH(QString, direction);
        QFETCH(int, minutes);
        QFETCH(bool, perDayAndTask);
        QFETCH(bool, up);
        Rounding wanted;
        wanted.minutes = minutes;
        wanted.per = perDayAndTask ? Rounding::PerDayAndTask : Rounding::PerInterval;
        wanted.up = up;
        {
            // What the user had: 15 minutes per interval, to the nearest.
            Rounding before;
            before.minutes = 15;
            before.save();
            Settings dialog(nullptr);
            QCOMPARE(shown(dialog, "roundMinutes"), QStringLiteral("15 minutes"));
            QVERIFY(enabled(dialog, "roundPer") && enabled(dialog, "roundDirection"));
            if (!per.isEmpty()) {
                QVERIFY(choose(dialog, "roundPer", per));
                QVERIFY(choose(dialog, "roundDirection", direction));
            }
            QVERIFY(choose(dialog, "roundMinutes", step));
            QCOMPARE(enabled(dialog, "roundPer"), minutes > 0);
            QCOMPARE(enabled(dialog, "roundDirection"), minutes > 0);
            auto *example = dialog.findChild<QLabel *>("roundingExample");
            QCOMPARE(example->text(), wanted.text());
            QCOMPARE(example->textFormat(), Qt::PlainText);
            QVERIFY(clickOn(button(dialog, QDialogButtonBox::Ok)));
            QVERIFY(!dialog.isVisible());
        }
        QVERIFY(Rounding::fromPreferences() == wanted);

        Settings again(nullptr);
        QCOMPARE(shown(again, "roundMinutes"), step);
        if (!per.isEmpty()) {
            QCOMPARE(shown(again, "roundPer"), per);
            QCOMPARE(shown(again, "roundDirection"), direction);
        }
        QCOMPARE(again.findChild<QLabel *>("roundingExample")->text(), wanted.text());
        // Changed and cancelled, the rule stays.
        QVERIFY(choose(again, "roundMinutes", minutes == 6 ? "30 minutes" : "6 minutes"));
        QVERIFY(choose(again, "roundDirection", up ? "Nearest" : "Up"));
        QVERIFY(clickOn(button(again, QDialogButtonBox::Cancel)));
        QVERIFY(Rounding::fromPreferences() == wanted);
    }
};

TOLVY_TEST_MAIN(TestSettings, QApplication)
#include "tst_settings.moc"
