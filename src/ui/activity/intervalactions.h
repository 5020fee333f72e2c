#pragma once

#include <QList>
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

    // The menu for the row aid, right-clicked; 0 offers only a new manual interval, for
    // task tid (0: the user picks one). selected: the rows selected with it; with more than
    // one the menu deletes them together.
    std::unique_ptr<QMenu> menu(int aid, int tid = 0, const QList<int> &selected = {});

    void editInterval(int aid, const QString &title);
    void splitInterval(int aid);
    void mergeWithNext(int aid);
    void deleteIntervals(const QList<int> &aids);
    // A manual interval for task tid, proposed in the free time beside the row aid when
    // there is some, else in the latest free hour.
    void addInterval(int tid, int aid = 0);
    // The corrections of the row aid, in a dialog; a read that failed is told.
    void showHistory(int aid);

private:
    RecordCorrections *m_corrections;
    QWidget *m_parent;
};
