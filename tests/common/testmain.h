#pragma once

#include "ui/common/dialogs.h"
#include "core/displaytext.h"

#include <QTemporaryDir>
#include <QTest>

// Every test process gets its own empty profile: data, settings and runtime folders in a
// temporary directory, set before the application object exists. Tests never touch a
// real profile and can run side by side.
inline QTemporaryDir &testProfile()
{
    static QTemporaryDir dir;
    return dir;
}

inline void useTestProfile()
{
    QTemporaryDir &dir = testProfile();
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
}

#define TOLVY_TEST_MAIN(TestClass, AppClass)                                                       \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        useTestProfile();                                                                          \
        Dialogs::Testing::setUnattended(true);                                                     \
        AppClass app(argc, argv);                                                                  \
        DisplayText::installEnglishPlurals();                                                      \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
