#include "ui/projects/project.h"
#include "ui_project.h"

#include "ui/common/dialogs.h"

#include "storage/projectstore.h"
#include "storage/transaction.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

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
    if (const std::optional<Storage::Project> stored = Storage::ProjectStore::project(pid)) {
        project.name = stored->name;
        project.description = stored->description;
    }
    // Stored as plain text, so shown as plain text: markup a user typed stays visible.
    ui->projectDescription->setPlainText(project.description);
    ui->projectName->setText(project.name);
    ui->projectRate->setValue(Storage::ProjectStore::projectRate(pid).value_or(0));
}

bool Project::insert()
{
    project.name = ui->projectName->text();
    project.description = ui->projectDescription->document()->toPlainText();
    Storage::Project row;
    row.name = project.name;
    row.description = project.description;
    row.created = QDateTime::currentSecsSinceEpoch();
    const int added = Storage::ProjectStore::addProject(row, &m_saveError);
    if (added < 0)
        return false;
    pid = added;
    project.pid = pid;
    return true;
}

bool Project::update()
{
    Storage::Project row;
    row.pid = pid;
    row.name = ui->projectName->text();
    row.description = ui->projectDescription->document()->toPlainText();
    row.created = QDateTime::currentSecsSinceEpoch();
    if (!Storage::ProjectStore::updateProject(row, &m_saveError))
        return false;
    project.pid = pid;
    project.name = row.name;
    project.description = row.description;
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
