#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class Project;
}

struct project_t
{
    QString name;
    QString description;
    int pid = -1; // -1 while the project is not stored
};

// Creates a project (pid -1) or edits the name and description of one.
class Project : public QDialog
{
    Q_OBJECT

public:
    Project(QWidget *parent, int pid);
    ~Project() override;

    // Why the last Save stored nothing; empty when it worked.
    QString saveError() const { return m_saveError; }

Q_SIGNALS:
    void projectChanged(const project_t &project);
    void projectItemAdded(int pid, const QString &name);

private Q_SLOTS:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    void load();
    bool insert();
    bool update();

    Ui::Project *ui;
    int pid;
    project_t project;
    QString m_saveError;
};
