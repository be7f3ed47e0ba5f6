#pragma once
// The main window on a fresh application folder, as the GUI tests drive it.
// A test's own window struct derives from this and adds what only it needs.
// Header only: the store tests link no window code.

#include "mainwindow/formlayout.h"
#include "mainwindow/mainwindow.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

namespace testsupport {

struct MainWindowTest {
    AppDir dir;
    mainwindow::MainWindow w;

    explicit MainWindowTest(AppDir::Contents contents = AppDir::Sample) : dir(contents) {}

    // Loads the collection and shows the window; false when loading failed.
    bool open()
    {
        if (!w.load(false))
            return false;
        w.show();
        QApplication::setActiveWindow(&w);
        return true;
    }

    // The text of a field's box as the user sees it: text("Metal").
    QString text(const QString& field) const { return w.fieldText(field); }
    QString text(const char* field) const { return w.fieldText(QString::fromLatin1(field)); }
    // The single-line box of a field: field("Metal"); null for a multi-line one.
    QLineEdit* field(const char* name) const { return qobject_cast<QLineEdit*>(box(name)); }
    QWidget* box(const char* field) const { return w.fieldBox(QString::fromLatin1(field)); }
    // The pick-list or calendar button beside a field: button("Metal"), button("Date").
    QToolButton* button(const char* field) const
    {
        const std::string_view name = mainwindow::buttonFor(field);
        return w.findChild<QToolButton*>(QString::fromLatin1(name.data(), qsizetype(name.size())));
    }

    // Triggers a menu command as a click would. A command that is missing or
    // disabled fails the running test, and the call returns false.
    bool trigger(const char* action)
    {
        QAction* a = w.findChild<QAction*>(QString::fromLatin1(action));
        if (!QTest::qVerify(a && a->isEnabled(), "command there and enabled", action, __FILE__, __LINE__))
            return false;
        a->trigger();
        return true;
    }

    // One value of a query on the entries file.
    QVariant file(const QString& sql, const QVariantList& params = {}) const
    {
        return testsupport::query(dir.entries(), sql, params);
    }
};

} // namespace testsupport
