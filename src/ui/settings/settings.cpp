#include "ui/settings/settings.h"
#include "ui_settings.h"

#include "capture/exclusions.h"
#include "core/logging.h"
#include "platform/autostart.h"
#include "reports/rounding.h"
#include "storage/preferences.h"
#include "storage/projectstore.h"
#include "ui/common/dialogs.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>

namespace {

// The budget is shown in GB to a tenth, rounded up so that a small one does not read as
// none, and stored in MB.
double shownGb(int mb)
{
    return double(qMax<qint64>(1, (qint64(qMax(1, mb)) * 10 + 1023) / 1024)) / 10;
}

int storedMb(double gb)
{
    return qRound(gb * 1024);
}

int storedBudget()
{
    return Prefs::readInt(Prefs::StorageLimitMb, Prefs::StorageLimitMbDefault);
}

} // namespace

Settings::Settings(QWidget *parent) : QDialog(parent), ui(new Ui::Settings)
{
    ui->setupUi(this);
    Dialogs::giveMnemonics(ui->buttonBox);
    const auto load = [](const char *key, int fallback) { return Prefs::readInt(key, fallback); };
    ui->minutes->setValue(load(Prefs::InactiveMinutes, Prefs::InactiveMinutesDefault));
    ui->seconds->setValue(load(Prefs::InactiveSeconds, Prefs::InactiveSecondsDefault));
    ui->screenshot_minutes->setValue(
        load(Prefs::ScreenshotMinutes, Prefs::ScreenshotMinutesDefault));
    ui->screenshot_seconds->setValue(
        load(Prefs::ScreenshotSeconds, Prefs::ScreenshotSecondsDefault));
    ui->quality->setValue(load(Prefs::ScreenshotQuality, Prefs::ScreenshotQualityDefault));
    ui->startAtLogin->setChecked(Autostart::enabled());
    ui->billableTitles->setText(Storage::ProjectStore::billableTitles().join(QStringLiteral(", ")));
    ui->storageLimit->setValue(shownGb(storedBudget()));
    ui->fullImageMaxDays->setValue(load(Prefs::FullImageMaxDays, Prefs::FullImageMaxDaysDefault));
    ui->blurScreenshots->setChecked(
        Prefs::store()
            .value(QLatin1String(Prefs::BlurScreenshots), Prefs::BlurScreenshotsDefault)
            .toBool());
    ui->excludeWindows->setPlainText(Capture::Exclusions::entries().join(QLatin1Char('\n')));
    setUpRounding();
    // Neither can be 0 s: a capture every 0 s, or away at once, is no setting.
    atLeastOneSecond(ui->minutes, ui->seconds);
    atLeastOneSecond(ui->screenshot_minutes, ui->screenshot_seconds);
}

void Settings::setUpRounding()
{
    for (const int minutes : Rounding::Steps) {
        ui->roundMinutes->addItem(minutes == 0   ? tr("None")
                                  : minutes == 1 ? tr("1 minute")
                                                 : tr("%1 minutes").arg(minutes),
                                  minutes);
    }
    ui->roundPer->addItem(tr("Interval"), int(Rounding::PerInterval));
    ui->roundPer->addItem(tr("Day and task"), int(Rounding::PerDayAndTask));
    ui->roundDirection->addItem(tr("Nearest"), false);
    ui->roundDirection->addItem(tr("Up"), true);

    const Rounding stored = Rounding::fromPreferences();
    ui->roundMinutes->setCurrentIndex(qMax(0, ui->roundMinutes->findData(stored.minutes)));
    ui->roundPer->setCurrentIndex(ui->roundPer->findData(int(stored.per)));
    ui->roundDirection->setCurrentIndex(ui->roundDirection->findData(stored.up));

    const auto follow = [this] {
        const Rounding rule = chosenRounding();
        ui->roundPer->setEnabled(!rule.isNone());
        ui->roundDirection->setEnabled(!rule.isNone());
        ui->roundingExample->setText(rule.text());
    };
    for (QComboBox *box : {ui->roundMinutes, ui->roundPer, ui->roundDirection})
        connect(box, &QComboBox::currentIndexChanged, this, follow);
    follow();
}

Rounding Settings::chosenRounding() const
{
    Rounding rule;
    rule.minutes = ui->roundMinutes->currentData().toInt();
    rule.per = Rounding::Per(ui->roundPer->currentData().toInt());
    rule.up = ui->roundDirection->currentData().toBool();
    return rule;
}

void Settings::atLeastOneSecond(QSpinBox *minutes, QSpinBox *seconds)
{
    const auto follow = [seconds](int mins) { seconds->setMinimum(mins == 0 ? 1 : 0); };
    connect(minutes, &QSpinBox::valueChanged, seconds, follow);
    follow(minutes->value());
}

void Settings::setUsage(std::function<QString(int limitMb)> usage)
{
    m_usage = std::move(usage);
    const auto show = [this] {
        // The budget as typed, or the stored one to the MB while it is left as it was.
        const double gb = ui->storageLimit->value();
        const int mb = qFuzzyCompare(gb, shownGb(storedBudget())) ? storedBudget() : storedMb(gb);
        ui->storageUsage->setText(m_usage(mb));
        fitUsage();
    };
    connect(ui->storageLimit, &QDoubleSpinBox::valueChanged, this, show);
    show();
}

void Settings::fitUsage()
{
    QLabel *label = ui->storageUsage;
    // The width the layout gives it, also before the dialog is first shown.
    if (!isVisible())
        layout()->activate();
    // A label never answers less than its minimum: asked without it, or the room of a
    // narrower guess would stay around the line.
    const int fitted = label->minimumHeight();
    label->setMinimumHeight(0);
    const int height = label->heightForWidth(label->width());
    label->setMinimumHeight(height > 0 ? height : fitted);
}

void Settings::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitUsage();
}

Settings::~Settings()
{
    delete ui;
}

void Settings::on_buttonBox_accepted()
{
    QSettings store = Prefs::store();
    const auto save = [&store](const char *key, int value) {
        store.setValue(QLatin1String(key), value);
    };
    save(Prefs::InactiveMinutes, ui->minutes->value());
    save(Prefs::InactiveSeconds, ui->seconds->value());
    save(Prefs::InactiveSecondsTotal, ui->minutes->value() * 60 + ui->seconds->value());
    save(Prefs::ScreenshotMinutes, ui->screenshot_minutes->value());
    save(Prefs::ScreenshotSeconds, ui->screenshot_seconds->value());
    save(Prefs::ScreenshotSecondsTotal,
         ui->screenshot_minutes->value() * 60 + ui->screenshot_seconds->value());
    save(Prefs::ScreenshotQuality, ui->quality->value());
    // A budget left as it was keeps its exact figure in MB.
    if (!qFuzzyCompare(ui->storageLimit->value(), shownGb(storedBudget())))
        save(Prefs::StorageLimitMb, storedMb(ui->storageLimit->value()));
    save(Prefs::FullImageMaxDays, ui->fullImageMaxDays->value());
    store.setValue(QLatin1String(Prefs::BlurScreenshots), ui->blurScreenshots->isChecked());
    chosenRounding().save();
    QStringList exclusions;
    for (const QString &line : ui->excludeWindows->toPlainText().split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            exclusions << line.trimmed();
    }
    // An empty list would be stored as no value, and the defaults would come back.
    if (exclusions.isEmpty())
        exclusions << QString();
    store.setValue(QLatin1String(Prefs::ExcludeWindows), exclusions);

    QStringList titles;
    for (const QString &title : ui->billableTitles->text().split(QLatin1Char(','))) {
        if (!title.trimmed().isEmpty())
            titles << title.trimmed();
    }
    QString error;
    if (titles != Storage::ProjectStore::billableTitles() &&
        !Storage::ProjectStore::setBillableTitles(titles, &error)) {
        Dialogs::tell(this, QMessageBox::Warning, tr("Settings"),
                      tr("The billed absences could not be saved."), error);
    }

    // Chosen here, the offer in the main window has its answer.
    store.setValue(QLatin1String(Prefs::AutostartAsked), true);
    const bool start = ui->startAtLogin->isChecked();
    if (start == Autostart::enabled())
        return;
    if (!Autostart::setEnabled(start, &error)) {
        qCWarning(lcSettings) << error;
        Dialogs::tell(this, QMessageBox::Warning, tr("Settings"),
                      start ? tr("Brisko Tolvy cannot be set to start at login.")
                            : tr("Brisko Tolvy cannot be kept from starting at login."),
                      error);
    }
}
