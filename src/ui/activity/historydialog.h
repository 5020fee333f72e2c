#pragma once

#include "storage/correctionstore.h"

#include <QDialog>
#include <QList>
#include <QString>

class QTreeWidget;

// What was done to one row of the record, oldest first: when, what, and the rows before
// and after. Every text is shown as typed.
class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryDialog(QWidget *parent, const QList<Storage::Correction> &history);

    // A row as the list names it: its day and times, its task and its title.
    static QString describe(const Storage::Interval &row);

private:
    QTreeWidget *m_list;
};
