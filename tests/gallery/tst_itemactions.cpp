#include "answers.h"
#include "browser.h"
#include "ui/gallery/gallerycontroller.h"
#include "ui/gallery/galleryitem.h"
#include "ui/gallery/itemactions.h"
#include "ui/gallery/screenshotlist.h"
#include "httpserver.h"
#include "readonlyfile.h"
#include "storage/preferences.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>

// Where the actions reach outside the program: the upload service, the desktop's program
// for files, an empty clipboard; as it was again afterwards.
struct Outside
{
    HttpServer server;
    Browser browser;
    Outside()
    {
        Prefs::store().setValue(QLatin1String(Prefs::ServiceUrl), server.base());
        // The test server speaks plain http: as a user who agreed to that before.
        Prefs::store().setValue(QLatin1String(Prefs::PlainUploadsAllowed),
                                QStringList{server.base() + QStringLiteral("/upload")});
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
        QApplication::clipboard()->clear();
    }
    ~Outside()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        Prefs::store().clear();
    }
};

class TestItemActions : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_f;
    QListWidget *m_list = nullptr;

    static QImage desktop()
    {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(QColor(10, 120, 200));
        return image;
    }

    // n real captures, listed newest first.
    void capture(int n)
    {
        for (int i = 0; i < n; ++i)
            m_f->shoot();
        m_f->trigger("actionReload");
    }

    // JPEG shifts a plain colour a little.
    static bool near(const QColor &a, const QColor &b)
    {
        return qAbs(a.red() - b.red()) < 16 && qAbs(a.green() - b.green()) < 16 &&
               qAbs(a.blue() - b.blue()) < 16;
    }

    // The capture at start a minute earlier, so that its copy has a name of its own: two
    // captures of one second share it.
    void setApart()
    {
        QSqlQuery earlier(QStringLiteral("UPDATE screenshots SET date_created = date_created - 60 "
                                         "WHERE sid = (SELECT MIN(sid) FROM screenshots)"));
        QVERIFY(earlier.isActive());
        m_f->trigger("actionReload");
    }

    QString roleOf(int row, int role) const { return m_list->item(row)->data(role).toString(); }

    void select(const QList<int> &rows)
    {
        m_list->clearSelection();
        for (int row : rows)
            m_list->item(row)->setSelected(true);
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<WindowFixture>(desktop());
        m_list = m_f->child<QListWidget>("listView");
    }
    void cleanup()
    {
        m_f.reset();
        QCOMPARE(forgetAnswers(), 0); // each primed answer was taken
    }

    // Right-clicks a selected item, or the strip's empty space when none is selected.
    bool rightClickStrip()
    {
        if (!showForClicks(m_list))
            return false;
        const QList<QListWidgetItem *> selected = m_list->selectedItems();
        QPoint at;
        if (!selected.isEmpty()) {
            m_list->scrollToItem(selected.first());
            at = m_list->visualItemRect(selected.first()).center();
        } else {
            // Right of the last item: the strip's empty space.
            const QRect last = m_list->visualItemRect(m_list->item(m_list->count() - 1));
            at = QPoint(last.right() + 20, last.center().y());
            if (m_list->itemAt(at) || !m_list->viewport()->rect().contains(at))
                return false;
        }
        rightClick(m_list->viewport(), at);
        return true;
    }

    void menuFitsTheSelection_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("entries");
        QTest::addRow("one") << 1 << QStringList{"Upload and Copy URL to Clipboard",
                                                 "-",
                                                 "Open",
                                                 "Copy to Clipboard",
                                                 "Delete",
                                                 "Save Image"};
        QTest::addRow("two") << 2 << QStringList{"Delete", "Save Image"};
        QTest::addRow("none") << 0 << QStringList();
    }

    void menuFitsTheSelection()
    {
        QFETCH(int, selected);
        QFETCH(QStringList, entries);
        capture(1);
        QList<int> rows;
        for (int row = 0; row < selected; ++row)
            rows << row;
        select(rows);
        QStringList shown;
        chooseInNextMenu(QString(), &shown);
        QVERIFY(rightClickStrip());
        QCOMPARE(shown, entries);
        QCOMPARE(m_list->selectedItems().size(), selected); // the click kept the selection
        // No menu for no selection: the primed choice is still there.
        QCOMPARE(Dialogs::Testing::forgetMenus(), selected > 0 ? 0 : 1);
    }

    // Each entry reaches the work it names: a renamed or lost connection fails here.
    void menuEntriesDoTheirWork_data()
    {
        QTest::addColumn<QString>("entry");
        for (const char *entry : {"Upload and Copy URL to Clipboard", "Open", "Copy to Clipboard",
                                  "Delete", "Save Image"})
            QTest::addRow("%s", entry) << QString::fromLatin1(entry);
    }

    void menuEntriesDoTheirWork()
    {
        QFETCH(QString, entry);
        Outside outside;
        HttpServer &server = outside.server;
        Browser &browser = outside.browser;
        QTemporaryDir target;
        capture(1);
        select({0});
        const QString image = roleOf(0, Gallery::FileRole);
        const QString saved = Gallery::saveName(Gallery::screenshotOf(m_list->item(0)));
        if (entry == "Delete")
            Dialogs::Testing::setNextAnswer(QStringLiteral("Delete Now"));
        if (entry == "Save Image")
            Dialogs::Testing::setNextSaveFile(target.filePath(saved));

        chooseInNextMenu(entry);
        QVERIFY(rightClickStrip());
        m_f->settle();

        const bool uploaded = QTest::qWaitFor(
            [&] {
                for (const HttpServer::Request &r : server.requests) {
                    if (r.method == "POST" && r.target.startsWith("/upload"))
                        return true;
                }
                return false;
            },
            entry.startsWith("Upload") ? 5000 : 0);
        QCOMPARE(uploaded, entry.startsWith("Upload"));
        QCOMPARE(browser.opened,
                 entry == "Open" ? QList<QUrl>{QUrl::fromLocalFile(image)} : QList<QUrl>());
        QCOMPARE(!QApplication::clipboard()->image().isNull(), entry == "Copy to Clipboard");
        QCOMPARE(QFile::exists(image), entry != "Delete");
        QCOMPARE(WindowFixture::rows(), entry == "Delete" ? 1 : 2);
        QCOMPARE(QFile::exists(target.filePath(saved)), entry == "Save Image");
    }

    void deleteThreeOfTen()
    {
        capture(9); // and the one at start
        QCOMPARE(m_list->count(), 10);
        select({2, 5, 7});
        QList<QListWidgetItem *> kept;
        for (int row : {0, 1, 3, 4, 6, 8, 9})
            kept << m_list->item(row);
        QStringList gone;
        for (int row : {2, 5, 7})
            gone << roleOf(row, Gallery::SidRole) << roleOf(row, Gallery::FileRole)
                 << roleOf(row, Gallery::ThumbnailRole);
        Dialogs::Testing::setNextAnswer(QStringLiteral("Delete Now"));
        m_f->trigger("actionImageDelete");

        const Dialogs::Shown question = lastQuestion();
        QCOMPARE(question.title, QStringLiteral("Delete Screenshots"));
        QCOMPARE(question.text, QStringLiteral("Delete 3 screenshots? The image files go too."));
        QCOMPARE(question.buttons, (QStringList{"Delete Now", "Cancel"}));
        QCOMPARE(question.defaultButton, QStringLiteral("Cancel"));
        QCOMPARE(m_list->count(), 7);
        for (int row = 0; row < 7; ++row)
            QCOMPARE(m_list->item(row), kept[row]); // taken out, not reloaded
        QCOMPARE(WindowFixture::rows(), 7);
        for (int i = 0; i < gone.size(); i += 3) {
            QCOMPARE(WindowFixture::rows("SELECT Count(*) FROM screenshots WHERE sid = " + gone[i]),
                     0);
            QVERIFY(!QFile::exists(gone[i + 1]));
            QVERIFY(!QFile::exists(gone[i + 2]));
            for (int row = 0; row < m_list->count(); ++row)
                QVERIFY(roleOf(row, Gallery::SidRole) != gone[i]);
        }
        auto *view = m_f->child<QGraphicsView>("graphicsView");
        QVERIFY(view->scene() && view->scene()->items().isEmpty());
    }

    void shortcutsActOnTheVisibleStripOnly()
    {
        capture(1);
        select({0});
        auto *tabs = m_f->child<QTabWidget>("tabWidget");
        tabs->addTab(new QWidget, QStringLiteral("Project"));
        tabs->setCurrentIndex(1);
        Dialogs::Testing::setNextAnswer(QStringLiteral("Delete Now"));
        m_f->trigger("actionImageDelete");
        QCOMPARE(forgetAnswers(), 1); // never asked
        QCOMPARE(WindowFixture::rows(), 2);
    }

    void cancelDeletesNothing()
    {
        capture(2);
        select({0, 1});
        Dialogs::Testing::setNextAnswer(QStringLiteral("Cancel"));
        m_f->trigger("actionImageDelete");
        QCOMPARE(lastQuestion().text,
                 QStringLiteral("Delete 2 screenshots? The image files go too."));
        QCOMPARE(m_list->count(), 3);
        QCOMPARE(WindowFixture::rows(), 3);
        QVERIFY(QFile::exists(roleOf(0, Gallery::FileRole)));
    }

    // A file that is already gone counts as removed; one another row points at stays; one
    // that really cannot be removed keeps its row and says so.
    void deletionOfFilesAlreadyGoneOrShared_data()
    {
        QTest::addColumn<QList<int>>("missing"); // roles of the files removed by hand
        QTest::addColumn<bool>("shared");        // another row points at the same files
        QTest::addColumn<bool>("stuck");         // the image cannot be removed
        QTest::addRow("image gone elsewhere") << QList<int>{Gallery::FileRole} << false << false;
        QTest::addRow("thumbnail gone elsewhere")
            << QList<int>{Gallery::ThumbnailRole} << false << false;
        QTest::addRow("both gone")
            << QList<int>{Gallery::FileRole, Gallery::ThumbnailRole} << false << false;
        QTest::addRow("files shared with another row") << QList<int>() << true << false;
        QTest::addRow("image cannot be removed") << QList<int>() << false << true;
    }

    void deletionOfFilesAlreadyGoneOrShared()
    {
        QFETCH(QList<int>, missing);
        QFETCH(bool, shared);
        QFETCH(bool, stuck);
        capture(1);
        const QString sid = roleOf(0, Gallery::SidRole);
        const QString image = roleOf(0, Gallery::FileRole);
        const QString thumb = roleOf(0, Gallery::ThumbnailRole);
        for (int role : missing)
            QVERIFY(QFile::remove(roleOf(0, role)));
        if (shared) {
            QSqlQuery copy;
            QVERIFY(copy.exec("INSERT INTO screenshots (window_id, window_name, filename, "
                              "thumbnail_filename, date_created, date_modified, size) SELECT "
                              "window_id, 'Same', filename, thumbnail_filename, date_created, "
                              "date_modified, 0 FROM screenshots WHERE sid = " +
                              sid));
        }
        if (stuck && !makeReadOnly(image))
            QSKIP("no file can be made undeletable here");
        select({0});
        Dialogs::Testing::setNextAnswer(QStringLiteral("Delete Now"));
        m_f->trigger("actionImageDelete");
        if (stuck)
            makeWritable(image);

        const int left = WindowFixture::rows("SELECT Count(*) FROM screenshots WHERE sid = " + sid);
        if (stuck) {
            QCOMPARE(m_f->status(),
                     QStringLiteral("The file path %1 could not be removed.").arg(image));
            QCOMPARE(left, 1);
            QCOMPARE(m_list->count(), 2);
            QVERIFY(QFile::exists(thumb)); // nothing after the image was touched
            return;
        }
        QVERIFY2(!m_f->status().contains(QStringLiteral("could not be removed")),
                 qPrintable(m_f->status()));
        QCOMPARE(left, 0);
        QCOMPARE(m_list->count(), 1);
        QVERIFY(roleOf(0, Gallery::SidRole) != sid);
        QCOMPARE(QFile::exists(image), shared);
        QCOMPARE(QFile::exists(thumb), shared);
    }

    // Captures go on while the question is open and the full strip trims its oldest items;
    // what the question named is deleted all the same, and nothing else.
    void deletionTakesWhatTheQuestionNamed()
    {
        WindowFixture::addRows(Gallery::PageSize + 5, 1000000000, QStringLiteral("old"));
        m_f->trigger("actionReload");
        QCOMPARE(m_list->count(), Gallery::PageSize);
        const int oldest = m_list->count() - 1;
        select({oldest - 2, oldest - 1, oldest});
        m_list->setCurrentItem(m_list->item(0), QItemSelectionModel::NoUpdate);
        QStringList chosen;
        for (int row : {oldest - 2, oldest - 1, oldest})
            chosen << roleOf(row, Gallery::SidRole);
        const int before = WindowFixture::rows();

        Dialogs::Testing::setNextAnswer(QStringLiteral("Delete Now"), [this] {
            for (int i = 0; i < 3; ++i)
                m_f->shoot();
        });
        m_f->trigger("actionImageDelete");

        QCOMPARE(WindowFixture::rows(), before + 3 - 3);
        for (const QString &sid : chosen)
            QCOMPARE(WindowFixture::rows("SELECT Count(*) FROM screenshots WHERE sid = " + sid), 0);
        for (int row = 0; row < m_list->count(); ++row)
            QVERIFY(!chosen.contains(roleOf(row, Gallery::SidRole)));
    }

    // The user selects A; a capture B comes in; every action still acts on A, and the
    // viewer's steps go from A.
    void actionsActOnTheSelectionAfterACapture_data()
    {
        QTest::addColumn<QString>("action");
        for (const char *action : {"upload", "open", "copy", "save", "delete", "next", "prev",
                                   "tab back", "menu upload"})
            QTest::addRow("%s", action) << QString::fromLatin1(action);
    }

    void actionsActOnTheSelectionAfterACapture()
    {
        QFETCH(QString, action);
        Outside outside;
        HttpServer &server = outside.server;
        Browser &browser = outside.browser;
        QTemporaryDir target;
        // Each capture shows a colour of its own: the one at start, A, then N.
        const QColor colours[] = {desktop().pixelColor(0, 0), Qt::green, Qt::red, Qt::yellow};
        for (int i = 1; i <= 2; ++i) {
            m_f->ws->desktop.fill(colours[i]);
            m_f->capture();
        }
        m_f->trigger("actionReload"); // N, A, the first
        m_list->setCurrentRow(1);
        const Gallery::Screenshot a = Gallery::screenshotOf(m_list->item(1));
        m_f->ws->desktop.fill(colours[3]);
        m_f->capture(); // B on top
        QCOMPARE(m_list->count(), 4);
        QCOMPARE(m_list->currentItem()->data(Gallery::SidRole).toInt(), a.sid);

        QColor shown = colours[1];
        if (action == "upload") {
            m_f->trigger("actionUploadImage");
        } else if (action == "menu upload") {
            chooseInNextMenu(QStringLiteral("Upload and Copy URL to Clipboard"));
            QVERIFY(rightClickStrip());
        } else if (action == "open") {
            chooseInNextMenu(QStringLiteral("Open"));
            QVERIFY(rightClickStrip());
        } else if (action == "copy") {
            m_f->trigger("actionImageCopyToClipboard");
        } else if (action == "save") {
            Dialogs::Testing::setNextSaveFile(target.filePath(Gallery::saveName(a)));
            m_f->trigger("actionImageSave");
        } else if (action == "delete") {
            Dialogs::Testing::setNextAnswer(QStringLiteral("Delete Now"));
            m_f->trigger("actionImageDelete");
        } else if (action == "next") {
            m_f->trigger("actionImageNext");
            shown = colours[0];
        } else if (action == "prev") {
            m_f->trigger("actionImagePrev");
            shown = colours[2];
        } else if (action == "tab back") {
            auto *tabs = m_f->child<QTabWidget>("tabWidget");
            tabs->setCurrentIndex(tabs->addTab(new QWidget, QStringLiteral("Project")));
            tabs->setCurrentIndex(0);
        }

        if (action.contains("upload")) {
            QFile file(a.filename);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY(QTest::qWaitFor([&] { return !server.requests.isEmpty(); }, 5000));
            QVERIFY2(server.requests.first().body.contains(bytes), "the upload is not A");
        }
        if (action == "open")
            QCOMPARE(browser.opened, QList<QUrl>{QUrl::fromLocalFile(a.filename)});
        if (action == "copy")
            QVERIFY(near(QApplication::clipboard()->image().pixelColor(150, 100), colours[1]));
        if (action == "save")
            QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{Gallery::saveName(a)});
        if (action == "delete") {
            QCOMPARE(WindowFixture::rows(), 3);
            QCOMPARE(
                WindowFixture::rows(
                    QStringLiteral("SELECT Count(*) FROM screenshots WHERE sid = %1").arg(a.sid)),
                0);
            return;
        }
        auto *view = m_f->child<QGraphicsView>("graphicsView");
        QVERIFY(view->scene());
        const QList<QGraphicsItem *> items = view->scene()->items();
        QCOMPARE(items.size(), 1);
        auto *picture = qgraphicsitem_cast<QGraphicsPixmapItem *>(items.first());
        QVERIFY(picture);
        const QColor got = picture->pixmap().toImage().pixelColor(150, 100);
        QVERIFY2(near(got, shown), qPrintable(got.name() + " instead of " + shown.name()));
    }

    void deletingTheLastItemOfADayReloadsThePage()
    {
        capture(2);
        WindowFixture::addRows(1, 1000000000, QStringLiteral("old"));
        m_f->window->gallery().showDay(QDateTime::fromSecsSinceEpoch(1000000000).date());
        QCOMPARE(m_list->count(), 1);
        select({0});
        // Its files do not exist; stand-ins let the deletion go through.
        for (int role : {Gallery::FileRole, Gallery::ThumbnailRole}) {
            QFile file(roleOf(0, role));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Dialogs::Testing::setNextAnswer(QStringLiteral("Delete Now"));
        m_f->trigger("actionImageDelete");
        QCOMPARE(m_list->count(), 3); // page 0 of the whole collection
    }

    // A saved copy is named for a person: the capture's local time and its title, with
    // what file systems refuse replaced. One picture is offered that name in the chooser;
    // several get it in the folder chosen. The stored file keeps its own name.
    void saveNamesTheCopyByTimeAndTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("after"); // what follows the time; empty: see below
        QTest::addRow("plain") << "Work terminal"
                               << " Work terminal.jpg";
        QTest::addRow("refused characters") << "a/b\\c: \"d\" <e>|f?*"
                                            << " a_b_c_ _d_ _e__f__.jpg";
        QTest::addRow("line break, dots at the end") << "Notes\nDraft..."
                                                     << " Notes Draft.jpg";
        QTest::addRow("no title") << ""
                                  << ".jpg";
        QTest::addRow("long, three bytes a character") << QString(300, QChar(0x4e2d)) << QString();
    }

    void saveNamesTheCopyByTimeAndTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, after);
        m_f->ws->titles.insert(0, title);
        capture(1);
        setApart();
        QCOMPARE(m_list->item(0)->data(Gallery::WindowNameRole).toString(), title);
        const QString stored = roleOf(0, Gallery::FileRole);
        QSqlQuery taken(QStringLiteral("SELECT date_created FROM screenshots ORDER BY sid DESC"));
        QVERIFY(taken.next());
        const QString time = QDateTime::fromSecsSinceEpoch(taken.value(0).toLongLong())
                                 .toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
        const auto named = [&](const QString &name) {
            if (after.isEmpty()) {
                QVERIFY2(name.startsWith(time + " " + title.left(20)) && name.endsWith(".jpg"),
                         qPrintable(name));
                QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
            } else {
                QCOMPARE(name, time + after);
            }
        };

        // The one picture: the chooser proposes the name, which the user keeps.
        QTemporaryDir one;
        select({0});
        const QString proposed = Gallery::saveName(Gallery::screenshotOf(m_list->item(0)));
        Dialogs::Testing::setNextSaveFile(one.filePath(proposed));
        chooseInNextMenu(QStringLiteral("Save Image"));
        QVERIFY(rightClickStrip());
        named(QFileInfo(Dialogs::Testing::lastFileStart()).fileName());
        QCOMPARE(QDir(one.path()).entryList(QDir::Files), QStringList{proposed});
        QCOMPARE(QFileInfo(one.filePath(proposed)).size(), QFileInfo(stored).size());

        // With the one before it, into a folder: each copy under its own name.
        QTemporaryDir several;
        select({0, 1});
        Dialogs::Testing::setNextDirectory(several.path());
        chooseInNextMenu(QStringLiteral("Save Image"));
        QVERIFY(rightClickStrip());
        QCOMPARE(m_f->status(), QStringLiteral("2 screenshots saved."));
        const QStringList saved = QDir(several.path()).entryList(QDir::Files);
        QCOMPARE(saved.size(), 2);
        QVERIFY2(saved.contains(proposed), qPrintable(saved.join(", ")));
        named(proposed);
        QCOMPARE(QFileInfo(several.filePath(proposed)).size(), QFileInfo(stored).size());
        QVERIFY(QFile::exists(stored));
        QCOMPARE(roleOf(0, Gallery::FileRole), stored);
    }

    // What was not saved says why: the budget or the disk took the image, the name is
    // taken in the folder, or the folder cannot be written. One picture saved under a name
    // of the user's says why in one sentence.
    void saveSaysWhyNot_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("status");
        const QString one = QStringLiteral("The screenshot was not saved: %1.");
        QTest::addRow("removed by the budget")
            << "budget" << 1
            << one.arg("the full-size image was removed to stay within the disk budget");
        QTest::addRow("moved away")
            << "gone" << 1 << one.arg("the full-size image is missing from the disk");
        QTest::addRow("read-only folder")
            << "readonly" << 1 << one.arg("the copy cannot be written: Read-only file system");
        QTest::addRow("several, one name taken")
            << "taken" << 2
            << "1 screenshot saved, 1 not saved: a file of that name is already in the folder.";
        QTest::addRow("several, read-only folder")
            << "readonly" << 2
            << "0 screenshots saved, 2 not saved: the folder cannot be written: Read-only file "
               "system.";
        QTest::addRow("several, one removed by the budget")
            << "budget" << 2
            << "1 screenshot saved, 1 not saved: the full-size image was removed to stay "
               "within the disk budget.";
    }

    void saveSaysWhyNot()
    {
        QFETCH(QString, why);
        QFETCH(int, selected);
        QFETCH(QString, status);
        capture(1);
        setApart();
        QTemporaryDir target;
        const QString image = roleOf(0, Gallery::FileRole);
        if (why == "budget") {
            QSqlQuery emptied(QStringLiteral("UPDATE screenshots SET filename = '' WHERE sid = ") +
                              roleOf(0, Gallery::SidRole));
            QVERIFY(emptied.isActive());
            m_f->trigger("actionReload");
        } else if (why == "gone") {
            QVERIFY(QFile::remove(image));
        } else if (why == "taken") {
            QFile mine(target.filePath(Gallery::saveName(Gallery::screenshotOf(m_list->item(0)))));
            QVERIFY(mine.open(QIODevice::WriteOnly));
            mine.write("mine");
        } else if (const QString refused = Mounts::tmpfs(target.path(), QStringLiteral("ro"));
                   !refused.isEmpty()) {
            QSKIP(qPrintable(refused));
        }
        const auto unmount = qScopeGuard([&] {
            if (why == "readonly")
                Mounts::unmount(target.path());
        });

        select(selected == 1 ? QList<int>{0} : QList<int>{0, 1});
        if (selected == 1)
            Dialogs::Testing::setNextSaveFile(target.filePath(QStringLiteral("mine.jpg")));
        else
            Dialogs::Testing::setNextDirectory(target.path());
        m_f->trigger("actionImageSave");
        QCOMPARE(m_f->status(), status);
        if (why == "taken") {
            QCOMPARE(QDir(target.path()).entryList(QDir::Files).size(), 2);
            QCOMPARE(QFileInfo(
                         target.filePath(Gallery::saveName(Gallery::screenshotOf(m_list->item(0)))))
                         .size(),
                     4); // left alone
        } else if (selected == 1) {
            QVERIFY(!QFile::exists(target.filePath(QStringLiteral("mine.jpg"))));
        }
    }

    // With no program on the desktop to open it (the test's platform has none), the user
    // is told, not left waiting; a copy says that it happened.
    void openAndCopySayWhatHappened()
    {
        capture(0);
        select({0});
        const QString image = roleOf(0, Gallery::FileRole);
        chooseInNextMenu(QStringLiteral("Open"));
        QVERIFY(rightClickStrip());
        QCOMPARE(m_f->status(), QStringLiteral("Nothing on this desktop could open %1.")
                                    .arg(QDir::toNativeSeparators(image)));
        chooseInNextMenu(QStringLiteral("Copy to Clipboard"));
        QVERIFY(rightClickStrip());
        QCOMPARE(m_f->status(), QStringLiteral("The screenshot is on the clipboard."));
        QVERIFY(QFile::remove(image));
        chooseInNextMenu(QStringLiteral("Copy to Clipboard"));
        QVERIFY(rightClickStrip());
        QCOMPARE(m_f->status(),
                 QStringLiteral("The screenshot could not be read; nothing was copied."));
    }

    void copyPutsTheImageOnTheClipboard()
    {
        capture(0);
        QApplication::clipboard()->clear();
        select({0});
        m_f->trigger("actionImageCopyToClipboard");
        const QImage image = QApplication::clipboard()->image();
        QCOMPARE(image.size(), QSize(300, 200));
        QVERIFY(QColor(image.pixel(150, 100)).blue() > 150);
    }
};

TOLVY_TEST_MAIN(TestItemActions, QApplication)
#include "tst_itemactions.moc"
