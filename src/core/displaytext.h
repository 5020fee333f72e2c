#pragma once

#include <QString>
#include <QtGlobal>

class QDate;
class QLocale;

// Text from outside (window titles, the service's answers) made fit to show on one line.
namespace DisplayText {

// Line breaks and other control characters become spaces, and bidirectional overrides
// and isolates and noncharacters are dropped: such text cannot add a line or a block,
// nor turn the text after it around.
QString oneLine(const QString &text);

// Rich text that Qt draws as text typed, its line breaks kept, for a tool tip or a label
// whose format Qt guesses: a window title or a description may look like HTML, with images
// and links. Empty text stays empty, so a tool tip stays unshown.
QString asRichText(const QString &text);

// The first max UTF-16 units of text or fewer, cut where a character ends: a split
// surrogate pair would show as a broken glyph, a split sequence as a different emoji.
QString cut(const QString &text, int max);

// The user's locale's format for a time of day, with seconds and without a time zone:
// every view shows times alike, and intervals are booked to the second.
QString timeFormat();

// A day as the user's locale writes it short ("3/2/26", "02.03.26"): the one form of every
// view. Files keep ISO dates.
QString date(const QDate &day);

// A duration as h:mm, rounded to the nearest minute: the one form of the timesheet, its
// files and the task tabs.
QString hoursMinutes(qint64 seconds);
// The same in hours with two decimals ("2.05"), beside an amount: what a rate is applied to.
QString decimalHours(qint64 seconds, const QLocale &locale);

// Makes tr("%n interval(s)", nullptr, n) read "1 interval" and "2 intervals": the program
// ships no translation, and without one Qt keeps the "(s)". A translation installed later
// takes precedence. Call once, after the application object exists.
void installEnglishPlurals();

// A duration in running text and in menus, to the second: "45 s", "1 min 47 s", "5 min",
// "3 h 5 min", "1 h" (the seconds left out once there are hours, and a part that is zero).
// Tables keep hoursMinutes.
QString duration(qint64 seconds);

} // namespace DisplayText
