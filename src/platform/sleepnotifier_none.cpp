#include "platform/sleepnotifier.h"

SleepNotifier::SleepNotifier(QObject *parent) : QObject(parent) {}

void SleepNotifier::prepareForSleep(bool) {}
