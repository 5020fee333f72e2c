#include "app/deletequestion.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

bool askDeletion(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox question(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    // Action roles keep the buttons in this order on every desktop, and Escape chooses none.
    QPushButton *deleteNow = question.addButton(
        QCoreApplication::translate("MainWindow", "Delete Now"), QMessageBox::ActionRole);
    QPushButton *cancel = question.addButton(QCoreApplication::translate("MainWindow", "Cancel"),
                                             QMessageBox::ActionRole);
    question.setDefaultButton(cancel);
    question.setEscapeButton(static_cast<QAbstractButton *>(nullptr));
    question.exec();
    return question.clickedButton() == deleteNow;
}
