#include "ui/activity/intervaldialog.h"

#include "storage/projectstore.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using Storage::Interval;

namespace {

// Shows the seconds: intervals begin and end at any second.
QDateTimeEdit *timeEdit(QWidget *parent, qint64 secs, const char *name)
{
    auto *edit = new QDateTimeEdit(QDateTime::fromSecsSinceEpoch(secs), parent);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat) +
                           QStringLiteral(" HH:mm:ss"));
    return edit;
}

QDialogButtonBox *buttons(QDialog *dialog)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

} // namespace

IntervalDialog::IntervalDialog(QWidget *parent, const QString &title, const Interval &interval,
                               Save save)
    : QDialog(parent), m_interval(interval), m_save(std::move(save))
{
    setObjectName(QStringLiteral("intervalDialog"));
    setWindowTitle(title);
    auto *form = new QFormLayout;
    m_task = new QComboBox(this);
    m_task->setObjectName(QStringLiteral("intervalTask"));
    for (const Storage::NamedTask &task : Storage::ProjectStore::namedTasks())
        m_task->addItem(QStringLiteral("%1 ▸ %2").arg(task.project.value_or(QString()), task.title),
                        task.tid);
    m_task->setCurrentIndex(std::max(0, m_task->findData(interval.tid)));
    m_begin = timeEdit(this, interval.begin, "intervalBegin");
    m_end = timeEdit(this, interval.end, "intervalEnd");
    m_title = new QComboBox(this);
    m_title->setObjectName(QStringLiteral("intervalTitle"));
    m_title->setEditable(true);
    m_title->addItems({QStringLiteral("Work"), QStringLiteral("Break"), QStringLiteral("Personal"),
                       QStringLiteral("Other")});
    m_title->setEditText(interval.title);
    m_description = new QLineEdit(interval.description, this);
    m_description->setObjectName(QStringLiteral("intervalDescription"));
    form->addRow(tr("&Task:"), m_task);
    form->addRow(tr("&From:"), m_begin);
    form->addRow(tr("T&o:"), m_end);
    form->addRow(tr("T&itle:"), m_title);
    form->addRow(tr("&Description:"), m_description);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("intervalError"));
    m_error->setTextFormat(Qt::PlainText); // a refusal quotes the titles the user typed
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_error);
    layout->addWidget(buttons(this));
}

Interval IntervalDialog::interval() const
{
    Interval result = m_interval;
    result.tid = m_task->currentData().toInt();
    result.begin = m_begin->dateTime().toSecsSinceEpoch();
    result.end = m_end->dateTime().toSecsSinceEpoch();
    result.title = m_title->currentText().trimmed();
    result.description = m_description->text();
    return result;
}

QString IntervalDialog::error() const
{
    return m_error->text();
}

void IntervalDialog::accept()
{
    QString why;
    if (!m_save(interval(), &why)) {
        m_error->setText(why);
        m_error->show();
        return;
    }
    QDialog::accept();
}

SplitDialog::SplitDialog(QWidget *parent, qint64 begin, qint64 end) : QDialog(parent)
{
    setObjectName(QStringLiteral("splitDialog"));
    setWindowTitle(tr("Split Interval"));
    m_at = timeEdit(this, begin + (end - begin) / 2, "splitAt");
    m_at->setDateTimeRange(QDateTime::fromSecsSinceEpoch(begin + 1),
                           QDateTime::fromSecsSinceEpoch(end - 1));
    auto *form = new QFormLayout;
    form->addRow(tr("Split &at:"), m_at);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons(this));
}

qint64 SplitDialog::at() const
{
    return m_at->dateTime().toSecsSinceEpoch();
}
