#include "activity/resumedialog.h"
#include "ui_resumedialog.h"

#include "core/displaytext.h"
#include "platform/windowsystem.h"
#include "storage/preferences.h"
#include "storage/sqlerror.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSqlQuery>
#include <QTimer>

namespace {
QString timeOnly()
{
    return DisplayText::timeFormat();
}
// An absence across midnight shows its days, or From and To could not be told apart.
QString withDay()
{
    return QStringLiteral("ddd d MMM ") + DisplayText::timeFormat();
}
} // namespace

resumeDialog::resumeDialog(QWidget *parent, WindowSystem *windowSystemBackend)
    : QDialog(parent), ui(new Ui::resumeDialog), windowSystem(windowSystemBackend)
{
    ui->setupUi(this);
    centreOnFirstScreen();
    // Queued: the modal run must not start inside the main window's timer slot, or that
    // timer could not fire again until the dialog is answered.
    if (parent) {
        connect(parent, SIGNAL(updateResume(QDateTime, QDateTime)), this,
                SLOT(updateTime(QDateTime, QDateTime)), Qt::QueuedConnection);
    }
    setModal(true);
    ui->beginTime->setDateTime(QDateTime::currentDateTime());
    ui->endTime->setDateTime(QDateTime::currentDateTime());

    auto *tick = new QTimer(this);
    tick->start(1000);
    connect(tick, &QTimer::timeout, this, &resumeDialog::activity);

    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    ui->title->addItems({tr("Other"), tr("Break"), tr("Personal"), tr("Work"), tr("Not away")});

    loadProjects();
    if (ui->projectComboxBox->count() > 0)
        loadTasks(0);

    auto *events = new QTimer(this);
    events->start(1000);
    connect(events, &QTimer::timeout, this, &resumeDialog::processEvents);
}

resumeDialog::~resumeDialog()
{
    delete ui;
}

void resumeDialog::loadProjects()
{
    ui->projectComboxBox->clear();
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT pid, name FROM projects ORDER BY date_created DESC"));
    if (!Storage::execQuery(query))
        return;
    while (query.next())
        ui->projectComboxBox->addItem(query.value(1).toString(), query.value(0).toInt());
}

void resumeDialog::loadTasks(int index)
{
    ui->taskComboBox->clear();
    const int pid = ui->projectComboxBox->itemData(index).toInt();
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT tid, title, description, date_created, pid, active, "
                                 "complete FROM tasks WHERE pid=:pid ORDER BY date_created DESC"));
    query.bindValue(QStringLiteral(":pid"), pid);
    if (!Storage::execQuery(query))
        return;
    while (query.next())
        ui->taskComboBox->addItem(query.value(1).toString(), query.value(0).toInt());
}

void resumeDialog::on_projectComboxBox_currentIndexChanged(int index)
{
    loadTasks(index);
}

void resumeDialog::selectTask(int tid)
{
    currentTid = tid;
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "SELECT tid, title, description, date_created, pid FROM tasks WHERE tid = :tid LIMIT 1"));
    query.bindValue(QStringLiteral(":tid"), tid);
    const int pid = Storage::execQuery(query) && query.next() ? query.value(4).toInt() : 0;
    const int projectIndex = ui->projectComboxBox->findData(pid);
    ui->projectComboxBox->setCurrentIndex(projectIndex);
    loadTasks(projectIndex);
    ui->taskComboBox->setCurrentIndex(ui->taskComboBox->findData(tid));
}

int resumeDialog::getSelectedProjectPid() const
{
    return ui->projectComboxBox->currentData().toInt();
}

int resumeDialog::getSelectedTaskTid() const
{
    return ui->taskComboBox->currentData().toInt();
}

void resumeDialog::setTimeRange(const QDateTime &begin, const QDateTime &end)
{
    // Bounded by the whole date-times, so an absence across midnight can be booked.
    const QString format = begin.date() == end.date() ? timeOnly() : withDay();
    for (QDateTimeEdit *edit : {ui->beginTime, ui->endTime}) {
        edit->setDisplayFormat(format);
        edit->setDateTimeRange(begin, end);
        edit->setCurrentSection(QDateTimeEdit::HourSection);
    }
    ui->beginTime->setDateTime(begin);
    ui->endTime->setDateTime(end);
}

void resumeDialog::extendTo(const QDateTime &end)
{
    if (ui->beginTime->dateTime().date() != end.date()) {
        ui->beginTime->setDisplayFormat(withDay());
        ui->endTime->setDisplayFormat(withDay());
    }
    ui->beginTime->setMaximumDateTime(end);
    ui->endTime->setMaximumDateTime(end);
    ui->endTime->setDateTime(end);
}

void resumeDialog::centreOnFirstScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    const QRect screen = screens.first()->geometry();
    const QRect frame = geometry();
    move((screen.left() + screen.right()) / 2 - (frame.right() - frame.left()) / 2,
         (screen.top() + screen.bottom()) / 2 - (frame.bottom() - frame.top()) / 2);
}

void resumeDialog::updateTime(const QDateTime &begin, const QDateTime &end)
{
    if (isVisible()) {
        // The user went away again without answering: the absence grows, From stays,
        // and the modal run already going on serves.
        extendTo(end);
        return;
    }
    // While the dialog waited, its own tick moved To along with the clock; a report of the
    // same seconds that comes after the answer asks only about what is left.
    QDateTime from = begin;
    if (answeredUntil.isValid() && from <= answeredUntil)
        from = answeredUntil.addSecs(1);
    if (from > end)
        return;
    setTimeRange(from, end);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    centreOnFirstScreen();
    QCoreApplication::processEvents();
    exec();
}

void resumeDialog::activity()
{
    const qint64 idleSeconds = windowSystem ? windowSystem->idleMilliseconds() / 1000 : 0;
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 gap = ui->endTime->dateTime().secsTo(now);
    if (idleSeconds > Prefs::awayThresholdSeconds() || gap > 600)
        extendTo(now);
}

void resumeDialog::processEvents()
{
    QCoreApplication::processEvents();
}

void resumeDialog::bookAs(const QString &word)
{
    ui->title->setCurrentIndex(ui->title->findText(word));
    saveActivity();
}

void resumeDialog::on_btnOther_clicked()
{
    bookAs(tr("Other"));
}

void resumeDialog::on_btnBreak_clicked()
{
    bookAs(tr("Break"));
}

void resumeDialog::on_btnPersonal_clicked()
{
    bookAs(tr("Personal"));
}

void resumeDialog::on_btnWork_clicked()
{
    bookAs(tr("Work"));
}

void resumeDialog::on_btnNotAway_clicked()
{
    bookAs(tr("Not away"));
}

void resumeDialog::on_btnSave_clicked()
{
    if (!ui->title->currentText().isEmpty())
        saveActivity();
}

void resumeDialog::on_btnNothing_clicked()
{
    answeredUntil = ui->endTime->dateTime();
    hide();
}

void resumeDialog::reject()
{
    on_btnNothing_clicked();
}

void resumeDialog::on_description_textChanged()
{
    ui->btnSave->setEnabled(true);
}

bool resumeDialog::saveActivity()
{
    if (ui->projectComboxBox->count() == 0 || ui->taskComboBox->currentIndex() < 0)
        return false;
    const QDateTime begin = ui->beginTime->dateTime();
    const QDateTime end = ui->endTime->dateTime();
    if (begin > end) {
        ui->message->setText(tr("\"From\" is later than \"To\": nothing was saved."));
        return false;
    }

    QSqlQuery query;
    query.prepare(
        QStringLiteral("INSERT INTO activity (tid, begin, end, length, title, description, type) "
                       "VALUES(:tid, :begin, :end, :length, :title, :description, :type)"));
    query.bindValue(QStringLiteral(":tid"), currentTid);
    query.bindValue(QStringLiteral(":begin"), begin.toSecsSinceEpoch());
    query.bindValue(QStringLiteral(":end"), end.toSecsSinceEpoch());
    query.bindValue(QStringLiteral(":length"), end.toSecsSinceEpoch() - begin.toSecsSinceEpoch());
    query.bindValue(QStringLiteral(":title"), ui->title->currentText());
    query.bindValue(QStringLiteral(":description"), ui->description->toPlainText());
    query.bindValue(QStringLiteral(":type"), QStringLiteral("Away"));
    QString error;
    if (!Storage::execQuery(query, &error)) {
        // Booked time is what the user bills: a lost booking is not hidden.
        Q_EMIT activityAdded(0);
        ui->message->setText(tr("Not saved: %1").arg(error));
        return false;
    }
    Q_EMIT activityAdded(query.lastInsertId().toInt());

    answeredUntil = end;
    const int selected = getSelectedTaskTid();
    if (currentTid != selected) {
        currentTid = selected;
        Q_EMIT taskChangedSignal(getSelectedProjectPid(), selected);
    }
    hide();
    return true;
}

void resumeDialog::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void resumeDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    loadProjects();
    selectTask(currentTid);
    ui->description->clear();
    ui->title->clearEditText();
    ui->message->clear();
}
