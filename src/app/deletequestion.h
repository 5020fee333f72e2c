#pragma once

#include <QString>

class QWidget;

// "Delete Now" or "Cancel", Cancel the default and Escape choosing neither: true only for
// a deliberate "Delete Now".
bool askDeletion(QWidget *parent, const QString &title, const QString &text);
