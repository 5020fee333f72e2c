#include "ui/activity/historydialog.h"

#include "core/displaytext.h"
#include "storage/projectstore.h"
#include "ui/common/dialogs.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString when(qint64 secs)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(secs);
    return DisplayText::date(at.date()) + QLatin1Char(' ') +
           QLocale().toString(at.time(), DisplayText::timeFormat());
}

// Several rows, one a line; a dash for none, so that an empty side reads as such.
QString describeAll(const QList<Storage::Interval> &rows)
{
    QStringList lines;
    for (const Storage::Interval &row : rows)
        lines << HistoryDialog::describe(row);
    return lines.isEmpty() ? QStringLiteral("\u2014") : lines.join(QLatin1Char('\n'));
}

} // namespace

QString HistoryDialog::describe(const Storage::Interval &row)
{
    const QDateTime begin = QDateTime::fromSecsSinceEpoch(row.begin);
    const QDateTime end = QDateTime::fromSecsSinceEpoch(row.end);
    const QLocale locale;
    QString text = when(row.begin) + QChar(0x2013);
    if (end.date() != begin.date())
        text += DisplayText::date(end.date()) + QLatin1Char(' ');
    text += locale.toString(end.time(), DisplayText::timeFormat());
    const std::optional<Storage::Task> task = Storage::ProjectStore::task(row.tid);
    text += QStringLiteral("  ") +
            (task ? DisplayText::oneLine(task->title) : tr("(deleted task %1)").arg(row.tid));
    if (!row.title.isEmpty())
        text += QStringLiteral("  ") + DisplayText::oneLine(row.title);
    return text;
}

HistoryDialog::HistoryDialog(QWidget *parent, const QList<Storage::Correction> &history)
    : QDialog(parent), m_list(new QTreeWidget(this))
{
    setWindowTitle(tr("History of the Interval"));
    setObjectName(QStringLiteral("historyDialog"));
    auto *layout = new QVBoxLayout(this);
    if (history.isEmpty()) {
        auto *none = new QLabel(tr("This interval has not been corrected."), this);
        none->setObjectName(QStringLiteral("historyNone"));
        layout->addWidget(none);
    }
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({tr("When"), tr("What"), tr("Before"), tr("After")});
    m_list->setWordWrap(true);
    // Tree items are plain text: titles and names are shown as they were typed.
    for (const Storage::Correction &correction : history) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, when(correction.at));
        item->setText(1, correction.text);
        item->setText(2, describeAll(correction.before));
        item->setText(3, describeAll(correction.after));
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->setVisible(!history.isEmpty());
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    Dialogs::giveMnemonics(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(900, 320);
}
