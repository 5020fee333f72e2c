#pragma once

#include "storage/recordstore.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;

// Edits one interval of the record, or a new manual one: its task, begin, end, title and
// description. OK hands the values to save, which writes them or says why not; a refusal
// shows in the dialog, which stays open.
class IntervalDialog : public QDialog
{
    Q_OBJECT

public:
    using Save = std::function<bool(const Storage::Interval &, QString *error)>;

    IntervalDialog(QWidget *parent, const QString &title, const Storage::Interval &interval,
                   Save save);

    Storage::Interval interval() const;
    QString error() const;

    void accept() override;

private:
    Storage::Interval m_interval;
    Save m_save;
    QComboBox *m_task = nullptr;
    QDateTimeEdit *m_begin = nullptr;
    QDateTimeEdit *m_end = nullptr;
    QComboBox *m_title = nullptr;
    QLineEdit *m_description = nullptr;
    QLabel *m_error = nullptr;
};

// Asks for one moment inside [begin, end), such as where to split an interval.
class SplitDialog : public QDialog
{
    Q_OBJECT

public:
    SplitDialog(QWidget *parent, qint64 begin, qint64 end);
    qint64 at() const;

private:
    QDateTimeEdit *m_at = nullptr;
};
