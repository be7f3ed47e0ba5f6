#pragma once
// The main window on a fresh application folder, as the GUI tests drive it.
// A test's own window struct derives from this and adds what only it needs.
// Header only: the store tests link no window code.

#include "mainwindow/collect.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QtTest>

namespace testsupport {

struct CollectWindow {
    AppDir dir;
    mainwindow::Collect w;

    explicit CollectWindow(AppDir::Contents contents = AppDir::Sample) : dir(contents) {}

    // Loads the collection and shows the window; false when loading failed.
    bool open()
    {
        if (!w.load(false))
            return false;
        w.show();
        QApplication::setActiveWindow(&w);
        return true;
    }

    QString text(const QString& control) const { return w.boxText(control); }
    QString text(const char* control) const { return w.boxText(QString::fromLatin1(control)); }
    QLineEdit* edit(const char* control) const { return qobject_cast<QLineEdit*>(w.box(QString::fromLatin1(control))); }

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
