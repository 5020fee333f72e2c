#pragma once

#include <QObject>

#include <memory>

class QMenu;
class QWidget;
class RecordCorrections;

// The context menu of an interval of the record, wherever it is listed: edit, move, split,
// merge, delete, and add a manual interval; each through its dialog or question.
class IntervalActions : public QObject
{
    Q_OBJECT

public:
    // corrections (borrowed) writes; dialogs and questions come up over parent.
    IntervalActions(RecordCorrections *corrections, QWidget *parent);

    // The menu for the row aid; 0 offers only a new manual interval, for task tid (0:
    // the user picks one).
    std::unique_ptr<QMenu> menu(int aid, int tid = 0);

    void editInterval(int aid, const QString &title);
    void splitInterval(int aid);
    void mergeWithNext(int aid);
    void deleteInterval(int aid);
    void addInterval(int tid);

    // The next row of the same task and kind that begins where aid ends; 0 when none.
    static int touchingNext(int aid);

private:
    RecordCorrections *m_corrections;
    QWidget *m_parent;
};
