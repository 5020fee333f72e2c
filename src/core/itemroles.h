#pragma once

#include <QtCore/qnamespace.h>

// The item data roles of the program's trees and lists: one value for each meaning, so an
// item of a task or a project says so the same way in every view.
enum ItemRole : int
{
    BeginRole = Qt::UserRole, // an interval's or a range's first second
    EndRole,                  // and its last
    AidRole,                  // an interval's row; 0 for a group
    TidRole,                  // a task's row; 0 for others
    PidRole,                  // a project's row; 0 for others
    SpanRole,                 // a date range of the tree: seconds back from now
};
