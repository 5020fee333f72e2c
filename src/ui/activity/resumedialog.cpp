#include "ui/activity/resumedialog.h"
#include "ui_resumedialog.h"

#include "activity/activityrecorder.h"
#include "core/displaytext.h"
#include "storage/projectstore.h"
#include "storage/screenshotstore.h"
#include "ui/gallery/screenshotwindow.h"
#include "ui/gallery/thumbnailbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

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

resumeDialog::resumeDialog(QWidget *parent, ActivityRecorder *activityRecorder)
    : QDialog(parent), ui(new Ui::resumeDialog), recorder(activityRecorder)
{
    ui->setupUi(this);
    centreOnFirstScreen();
    // The user comes back to another window and may be typing there: the question shows
    // on top but leaves the keyboard where it is, until the user clicks it. Modal, the
    // window system would be asked to activate it.
    setModal(false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    ui->beginTime->setDateTime(QDateTime::currentDateTime());
    ui->endTime->setDateTime(QDateTime::currentDateTime());
    connect(ui->beginTime, &QDateTimeEdit::dateTimeChanged, this, [this] {
        fromEdited = fromEdited || !settingRange;
        updateSummary();
    });
    connect(ui->endTime, &QDateTimeEdit::dateTimeChanged, this, [this] {
        toEdited = toEdited || !settingRange;
        updateSummary();
    });

    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    ui->title->addItems({tr("Other"), tr("Break"), tr("Personal"), tr("Work"), tr("Not away")});
    buildSplitRow();
    buildEvidence();

    loadProjects();
    if (ui->projectComboxBox->count() > 0)
        loadTasks(0);
}

resumeDialog::~resumeDialog()
{
    delete ui;
}

void resumeDialog::loadProjects()
{
    ui->projectComboxBox->clear();
    for (const Storage::Project &project :
         Storage::ProjectStore::projects(Storage::ProjectStore::Order::NewestFirst))
        ui->projectComboxBox->addItem(project.name, project.pid);
}

void resumeDialog::loadTasks(int index)
{
    ui->taskComboBox->clear();
    const int pid = ui->projectComboxBox->itemData(index).toInt();
    for (const Storage::Task &task : Storage::ProjectStore::tasksOf(pid))
        ui->taskComboBox->addItem(task.title, task.tid);
}

void resumeDialog::on_projectComboxBox_currentIndexChanged(int index)
{
    loadTasks(index);
}

void resumeDialog::selectTask(int tid)
{
    // The question up is about time the task then active was running: a change made
    // meanwhile in the main window is followed once it is answered.
    if (isVisible()) {
        followTid = tid;
        return;
    }
    followTid = 0;
    currentTid = tid;
    showTask(tid);
}

void resumeDialog::showTask(int tid)
{
    const int pid = Storage::ProjectStore::taskPid(tid);
    const int projectIndex = ui->projectComboxBox->findData(pid);
    ui->projectComboxBox->setCurrentIndex(projectIndex);
    loadTasks(projectIndex);
    ui->taskComboBox->setCurrentIndex(ui->taskComboBox->findData(tid));
    shownTid = getSelectedTaskTid();
}

int resumeDialog::getSelectedProjectPid() const
{
    return ui->projectComboxBox->currentData().toInt();
}

int resumeDialog::getSelectedTaskTid() const
{
    return ui->taskComboBox->currentData().toInt();
}

void resumeDialog::showRange()
{
    // Bounded by the whole date-times, so an absence across midnight can be booked; never
    // beyond what was reported.
    const QDateTime begin = QDateTime::fromSecsSinceEpoch(absences.first().begin);
    const QDateTime end = QDateTime::fromSecsSinceEpoch(absences.last().end);
    const QString format = begin.date() == end.date() ? timeOnly() : withDay();
    settingRange = true;
    for (QDateTimeEdit *edit : {ui->beginTime, ui->endTime, splitTime}) {
        edit->setDisplayFormat(format);
        edit->setDateTimeRange(begin, end);
        edit->setCurrentSection(QDateTimeEdit::HourSection);
    }
    if (!fromEdited)
        ui->beginTime->setDateTime(begin);
    if (!toEdited)
        ui->endTime->setDateTime(end);
    if (!splitBox->isChecked())
        splitTime->setDateTime(begin.addSecs(begin.secsTo(end) / 2));
    settingRange = false;
    updateSummary();
    showEvidence();
}

// An absence spent in two ways: the time up to the split is booked with the answer's
// title, the rest with the title chosen here.
void resumeDialog::buildSplitRow()
{
    auto *row = new QHBoxLayout;
    splitBox = new QCheckBox(tr("S&plit at"), this);
    splitBox->setObjectName(QStringLiteral("splitBox"));
    splitBox->setToolTip(tr("Book the time up to this moment with the answer, the rest with "
                            "the title on the right."));
    splitTime = new QDateTimeEdit(this);
    splitTime->setObjectName(QStringLiteral("splitTime"));
    splitTitle = new QComboBox(this);
    splitTitle->setObjectName(QStringLiteral("splitTitle"));
    splitTitle->setEditable(true);
    splitTitle->addItems({tr("Break"), tr("Personal"), tr("Work"), tr("Other"), tr("Not away")});
    auto *then = new QLabel(tr("th&en"), this);
    then->setBuddy(splitTitle);
    row->addWidget(splitBox);
    row->addWidget(splitTime);
    row->addWidget(then);
    row->addWidget(splitTitle, 1);
    ui->verticalLayout_2->insertLayout(ui->verticalLayout_2->indexOf(ui->horizontalLayout_6) + 1,
                                       row);
    const auto follow = [this](bool on) {
        splitTime->setEnabled(on);
        splitTitle->setEnabled(on);
    };
    connect(splitBox, &QCheckBox::toggled, this, follow);
    follow(false);
}

void resumeDialog::buildEvidence()
{
    auto *row = new QHBoxLayout(ui->evidence);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    shotBefore = new Gallery::ThumbnailButton(ui->evidence);
    shotBefore->setObjectName(QStringLiteral("shotBefore"));
    shotAfter = new Gallery::ThumbnailButton(ui->evidence);
    shotAfter->setObjectName(QStringLiteral("shotAfter"));
    for (Gallery::ThumbnailButton *button : {shotBefore, shotAfter}) {
        // Clicked, not tabbed to: the keyboard goes on to the answer.
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { openScreenshot(button); });
    }
    // As tall as the question and the summary beside it, never taller: the buttons below
    // stay where they are whether there are pictures or not.
    ui->evidence->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    ui->questionGrid->setColumnStretch(0, 1);
    ui->evidence->hide();
}

void resumeDialog::showEvidence()
{
    if (absences.isEmpty()) {
        ui->evidence->hide();
        return;
    }
    const qint64 begin = absences.constFirst().begin;
    const qint64 end = absences.constLast().end;
    const QDate day = QDateTime::fromSecsSinceEpoch(begin).date();
    const auto fill = [&](Gallery::ThumbnailButton *button,
                          const std::optional<Storage::Screenshot> &shot, const QString &word) {
        const QDateTime when =
            shot ? QDateTime::fromSecsSinceEpoch(shot->dateCreated) : QDateTime();
        const QString time = QLocale().toString(when, when.date() == day ? timeOnly() : withDay());
        const bool shown = shot && button->setScreenshot(*shot, time);
        if (shown)
            button->setAccessibleName(tr("Screenshot %1, %2").arg(word, time));
        button->setVisible(shown);
        return shown;
    };
    const bool before =
        fill(shotBefore, Storage::ScreenshotStore::lastBefore(begin), tr("before you left"));
    const bool after =
        fill(shotAfter, Storage::ScreenshotStore::firstFrom(end), tr("after you came back"));
    ui->evidence->setVisible(before || after);
}

void resumeDialog::screenshotStored()
{
    if (isVisible() && !shotAfter->isVisible())
        showEvidence();
}

void resumeDialog::openScreenshot(const Gallery::ThumbnailButton *button)
{
    if (!shotWindow)
        shotWindow = new Gallery::ScreenshotWindow(this);
    shotWindow->showScreenshot(button->screenshot());
}

QList<ActivityRecorder::TitledRange> resumeDialog::bookings(const QString &title) const
{
    QList<ActivityRecorder::TitledRange> result;
    const QString second = splitTitle->currentText().trimmed();
    const bool split = splitBox->isChecked() && !second.isEmpty();
    const qint64 at = splitTime->dateTime().toSecsSinceEpoch();
    for (const ActivityTracker::Range &range : rangesToBook()) {
        if (!split || range.end <= at) {
            result << ActivityRecorder::TitledRange{range, title};
        } else if (range.begin >= at) {
            result << ActivityRecorder::TitledRange{range, second};
        } else {
            result << ActivityRecorder::TitledRange{{range.begin, at}, title};
            result << ActivityRecorder::TitledRange{{at, range.end}, second};
        }
    }
    return result;
}

QList<ActivityTracker::Range> resumeDialog::rangesToBook() const
{
    QList<ActivityTracker::Range> ranges;
    if (absences.isEmpty())
        return ranges;
    const qint64 from =
        fromEdited ? ui->beginTime->dateTime().toSecsSinceEpoch() : absences.first().begin;
    const qint64 to = toEdited ? ui->endTime->dateTime().toSecsSinceEpoch() : absences.last().end;
    for (const ActivityTracker::Range &absence : absences) {
        const ActivityTracker::Range part{qMax(absence.begin, from), qMin(absence.end, to)};
        if (part.length() > 0)
            ranges << part;
    }
    return ranges;
}

void resumeDialog::updateSummary()
{
    if (absences.isEmpty()) {
        ui->summary->clear();
        return;
    }
    qint64 total = 0;
    const QList<ActivityTracker::Range> ranges = rangesToBook();
    for (const ActivityTracker::Range &range : ranges)
        total += range.length();
    const QString length = DisplayText::duration(total);
    if (ranges.size() == 1) {
        const QLocale locale;
        const auto at = [&](qint64 secs) {
            return locale.toString(QDateTime::fromSecsSinceEpoch(secs).time(),
                                   QLocale::ShortFormat);
        };
        ui->summary->setText(tr("Away %1, %2\u2013%3")
                                 .arg(length, at(ranges.first().begin), at(ranges.first().end)));
    } else {
        ui->summary->setText(tr("%n absence(s), %1", nullptr, int(ranges.size())).arg(length));
    }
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
    // Seconds answered already are not asked about again.
    const ActivityTracker::Range absence{qMax(begin.toSecsSinceEpoch(), answeredUntil),
                                         end.toSecsSinceEpoch()};
    if (absence.length() <= 0)
        return;
    if (!absences.isEmpty() && absence.begin < absences.last().end)
        return; // reported twice
    absences << absence;
    if (isVisible()) {
        // The user went away again without answering: the question already up asks
        // about both, each booked on its own.
        showRange();
        return;
    }
    fromEdited = toEdited = false;
    showRange();
    showQuestion();
}

void resumeDialog::showQuestion()
{
    // A menu open at the return would be closed by the question, and the key typed next
    // would go nowhere: the question waits until the menu is closed.
    if (QApplication::activePopupWidget()) {
        if (!popupWait) {
            popupWait = new QTimer(this);
            popupWait->setInterval(100);
            connect(popupWait, &QTimer::timeout, this, [this] {
                if (QApplication::activePopupWidget())
                    return;
                popupWait->stop();
                showQuestion();
            });
        }
        popupWait->start();
        return;
    }
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    centreOnFirstScreen();
    // Another of the program's dialogs waiting for its answer would block a question that
    // is not modal: then the question comes first, as a modal one, keyboard and all.
    setWindowModality(QApplication::activeModalWidget() ? Qt::ApplicationModal : Qt::NonModal);
    show();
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

void resumeDialog::answered()
{
    if (!absences.isEmpty())
        answeredUntil = qMax(answeredUntil, absences.last().end);
    absences.clear();
    fromEdited = toEdited = false;
    splitBox->setChecked(false);
    const bool hadKeyboard = isActiveWindow();
    // The pictures belong to the question answered.
    if (shotWindow)
        shotWindow->close();
    hide();
    if (followTid)
        selectTask(followTid);
    Q_EMIT answeredSignal(hadKeyboard);
}

void resumeDialog::on_btnNothing_clicked()
{
    answered();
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
    if (ui->beginTime->dateTime() > ui->endTime->dateTime()) {
        ui->message->setText(tr("\"From\" is later than \"To\": nothing was saved."));
        return false;
    }
    // The absence belongs to the task that was active, unless the user books it to the one
    // chosen here; with none active, to that one too.
    const int selected = getSelectedTaskTid();
    const int tid =
        Storage::ProjectStore::taskExists(currentTid) && !ui->bookToSelected->isChecked()
            ? currentTid
            : selected;
    QString error;
    const QList<int> aids = recorder
                                ? recorder->bookAbsences(bookings(ui->title->currentText()), tid,
                                                         ui->description->toPlainText(), &error)
                                : QList<int>();
    // The recorder tells every view of what it booked.
    if (aids.isEmpty() && !rangesToBook().isEmpty()) {
        // Booked time is what the user bills: a lost booking is not hidden.
        ui->message->setText(tr("Not saved: %1").arg(error));
        return false;
    }

    // Only a task picked here moves the active one: boxes left as they came up are no
    // choice. The dialog follows the change once it is stored, as every view does.
    if (selected != shownTid)
        Q_EMIT taskChangedSignal(getSelectedProjectPid(), selected);
    answered();
    return true;
}

void resumeDialog::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void resumeDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Brought back from minimized by the window system: the same question, as left.
    if (event->spontaneous())
        return;
    // The button that answered last went away under the pointer and would still look
    // raised, as if it were chosen.
    for (QToolButton *button : findChildren<QToolButton *>()) {
        button->setAttribute(Qt::WA_UnderMouse, false);
        button->setDown(false);
        button->update();
    }
    // Projects and tasks may have been added, renamed or deleted since the last question,
    // which starts at the task it is about, whatever the reloaded boxes fell on.
    loadProjects();
    showTask(currentTid);
    ui->description->clear();
    ui->title->clearEditText();
    ui->bookToSelected->setChecked(false);
    ui->message->clear();
}
