#include "projects/project.h"
#include "ui_project.h"

#include "core/dialogs.h"

#include "storage/projectstore.h"
#include "storage/sqlerror.h"
#include "storage/transaction.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

Project::Project(QWidget *parent, int projectPid)
    : QDialog(parent), ui(new Ui::Project), pid(projectPid)
{
    ui->setupUi(this);
    Dialogs::giveMnemonics(ui->buttonBox);
    project.pid = pid;
    // A project without a name could not be told apart in the tree or the tabs.
    QPushButton *save = ui->buttonBox->button(QDialogButtonBox::Save);
    connect(ui->projectName, &QLineEdit::textChanged, save,
            [save](const QString &name) { save->setEnabled(!name.trimmed().isEmpty()); });
    save->setEnabled(false);
    if (pid > 0)
        load();
}

Project::~Project()
{
    delete ui;
}

void Project::load()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT name, description FROM projects WHERE pid = :pid"));
    query.bindValue(QStringLiteral(":pid"), pid);
    if (Storage::execQuery(query) && query.next()) {
        project.name = query.value(0).toString();
        project.description = query.value(1).toString();
    }
    // Stored as plain text, so shown as plain text: markup a user typed stays visible.
    ui->projectDescription->setPlainText(project.description);
    ui->projectName->setText(project.name);
    ui->projectRate->setValue(Storage::ProjectStore::projectRate(pid).value_or(0));
}

bool Project::insert()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO projects (description,name,date_created) VALUES "
                                 "(:description, :name, :date_created)"));
    project.name = ui->projectName->text();
    project.description = ui->projectDescription->document()->toPlainText();
    query.bindValue(QStringLiteral(":name"), project.name);
    query.bindValue(QStringLiteral(":date_created"), QDateTime::currentSecsSinceEpoch());
    query.bindValue(QStringLiteral(":description"), project.description);
    if (!Storage::execQuery(query, &m_saveError))
        return false;
    pid = query.lastInsertId().toInt();
    project.pid = pid;
    return true;
}

bool Project::update()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE projects SET description = :description, name = :name, "
                                 "date_created = :date_created WHERE pid = :pid"));
    const QString name = ui->projectName->text();
    const QString description = ui->projectDescription->document()->toPlainText();
    query.bindValue(QStringLiteral(":pid"), pid);
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":description"), description);
    query.bindValue(QStringLiteral(":date_created"), QDateTime::currentSecsSinceEpoch());
    if (!Storage::execQuery(query, &m_saveError))
        return false;
    if (query.numRowsAffected() < 1) {
        m_saveError = tr("The project is no longer there.");
        return false;
    }
    project.pid = pid;
    project.name = name;
    project.description = description;
    return true;
}

void Project::on_buttonBox_accepted()
{
    m_saveError.clear();
    // A failed save announces nothing: the tree must not show a project that is not stored.
    // The project and its rate land together.
    const int before = pid;
    Storage::ScopedTransaction transaction;
    const double rate = ui->projectRate->value();
    bool saved = transaction.begun() && (pid == -1 ? insert() : update()) &&
                 Storage::ProjectStore::setProjectRate(
                     pid, rate > 0 ? std::optional(rate) : std::nullopt, &m_saveError) &&
                 transaction.commit(&m_saveError);
    if (!transaction.begun())
        m_saveError = transaction.error();
    if (saved) {
        Q_EMIT projectChanged(project);
        Q_EMIT projectItemAdded(project.pid, project.name);
    } else {
        pid = project.pid = before;
    }
    accept();
    setVisible(false);
}

void Project::on_buttonBox_rejected()
{
    setVisible(false);
}
