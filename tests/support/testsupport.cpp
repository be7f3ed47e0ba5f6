#include "support/testsupport.h"

#include "search/entryorder.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/photofiles.h"
#include "store/schema.h"
#include "transfer/copybuffer.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

namespace {
QStringList g_missed;
QList<QPointer<QTimer>> g_waiting; // helpers whose modal window has not come yet
} // namespace

AppDir::AppDir(Contents contents)
{
    const QString src = QStringLiteral(TOLVANE_SOURCE_DIR);
    if (contents != NoFiles) {
        store::TsvTable rows = store::readTsv(src + u"/data/entries.tsv");
        if (contents == EmptyCollection)
            rows.rows.clear();
        store::makeEntriesFile(entries(), rows);
        store::makeDataFile(data(), store::readTsv(src + u"/data/picklists.tsv"));
        QFile::copy(QStringLiteral(TOLVANE_APPDIR) + u"/Binder32.bmp", file(QStringLiteral("Binder32.bmp")));
        QFile::copy(src + u"/help/collect.html", file(QStringLiteral("collect.hlp")));
    }
    store::setAppDir(path());
    store::setSharedDir(path());
    transfer::clearCopyBuffer();
    search::setEntryOrderField(QString());
}

AppDir::~AppDir()
{
    store::setAppDir(QString());
    store::setSharedDir(QString());
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

QStringList photoFilesUnder(const QString& photosFolder)
{
    QStringList out = filesUnder(photosFolder);
    out.removeIf([](const QString& name) {
        return name.startsWith(QLatin1String(store::kThumbnailsFolderName) + u'/') ||
               name.startsWith(QLatin1String(store::kSetAsideFolderName) + u'/');
    });
    return out;
}

QStringList thumbnailedPhotos(const QString& photosFolder)
{
    QStringList out;
    for (const QString& name : QDir(store::thumbnailsFolder(photosFolder)).entryList(QDir::Files | QDir::Hidden))
        if (const QString photo = store::photoOfThumbnail(name); !photo.isEmpty())
            out << photo;
    out.sort();
    return out;
}

QVariantList queryColumn(const QString& file, const QString& sql, const QVariantList& params)
{
    auto db = store::Database::open(file);
    store::Statement st(db->handle(), sql);
    for (int i = 0; i < params.size(); ++i)
        st.bind(i + 1, params[i]);
    QVariantList out;
    while (st.step())
        out << st.column(0);
    return out;
}

QVariant query(const QString& file, const QString& sql, const QVariantList& params)
{
    const QVariantList col = queryColumn(file, sql, params);
    return col.isEmpty() ? QVariant() : col.first();
}

void onModalWidget(const std::function<bool(QWidget*)>& isWanted, const std::function<void(QWidget*)>& action)
{
    // No deadline: a busy machine may take its time to show the window. One
    // that never comes is reported at the end of the test; a wrong window that
    // stays is left to the test runner's limit.
    auto* timer = new QTimer(qApp);
    g_waiting << timer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, qApp, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && isWanted(w)) {
            g_waiting.removeAll(timer);
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

void waitUntil(const std::function<bool()>& condition)
{
    while (!condition())
        QTest::qWait(5);
}

QStringList missedModals() { return g_missed; }

void begin()
{
    g_missed.clear();
    ui::MessageRecorder::start();
    ui::FileDialogRecorder::start();
}

QString describe(const ui::ShownMessage& m)
{
    const char* icon = m.icon == ui::Icon::Information ? "information"
                       : m.icon == ui::Icon::Question  ? "question"
                                                       : "stop";
    const QString buttons = m.buttons == ui::Buttons::Ok         ? QStringLiteral("OK")
                            : m.buttons == ui::Buttons::OkCancel ? QStringLiteral("OK+Cancel")
                                                                 : m.choices.join(u'+');
    return m.title + u'|' + m.text + u'|' + QLatin1String(icon) + u'|' + buttons;
}

QString info(const QString& text) { return describe({ui::kTitle, text, ui::Icon::Information, ui::Buttons::Ok}); }

QString question(const QString& text)
{
    return describe({ui::kTitle, text, ui::Icon::Question, ui::Buttons::OkCancel});
}

QStringList messages()
{
    QStringList out;
    for (const ui::ShownMessage& m : ui::MessageRecorder::take())
        out << describe(m);
    return out;
}

QString end()
{
    QStringList problems;
    if (ui::MessageRecorder::pendingAnswers() > 0)
        problems << QStringLiteral("%1 queued answer(s) left over").arg(ui::MessageRecorder::pendingAnswers());
    if (ui::MessageRecorder::unexpected() > 0)
        problems << QStringLiteral("%1 question(s) came with no answer queued").arg(ui::MessageRecorder::unexpected());
    if (ui::FileDialogRecorder::pendingAnswers() > 0)
        problems << QStringLiteral("%1 queued file answer(s) left over").arg(ui::FileDialogRecorder::pendingAnswers());
    if (ui::FileDialogRecorder::unexpected() > 0)
        problems
            << QStringLiteral("%1 file dialog(s) came with no answer queued").arg(ui::FileDialogRecorder::unexpected());
    const QStringList left = messages();
    if (!left.isEmpty())
        problems << QStringLiteral("messages nobody checked: ") + left.join(QStringLiteral("; "));
    for (const QPointer<QTimer>& waiting : std::as_const(g_waiting)) {
        if (waiting) {
            g_missed << QStringLiteral("no modal window came");
            waiting->deleteLater();
            waiting->stop();
        }
    }
    g_waiting.clear();
    if (!g_missed.isEmpty())
        problems << QStringLiteral("modal windows missed: ") + g_missed.join(QStringLiteral(", "));
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            problems << QStringLiteral("window left open: ") + w->objectName();
            w->close();
        }
    }
    ui::MessageRecorder::stop();
    ui::FileDialogRecorder::stop();
    g_missed.clear();
    return problems.join(QStringLiteral("\n"));
}

QStringList menuKeysMissed(QWidget* window, const QList<QWidget*>& boxes, int* pressed)
{
    QStringList missed;
    const auto hits = std::make_shared<QHash<QAction*, int>>();
    QList<QAction*> commands;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        for (QMenu* menu : bar->findChildren<QMenu*>()) {
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || a->shortcut().isEmpty() || commands.contains(a))
                    continue;
                QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
                QObject::connect(a, &QAction::triggered, window, [a, hits] { ++(*hits)[a]; });
                commands << a;
            }
        }
    }
    int tried = 0;
    for (QWidget* box : boxes) {
        for (QAction* a : commands) {
            const QString where = a->shortcut().toString() + u" in " + box->objectName() + u": ";
            QApplication::setActiveWindow(window);
            box->setFocus(Qt::OtherFocusReason);
            if (QApplication::focusWidget() != box) {
                missed << where + u"the box does not take the focus";
                continue;
            }
            hits->clear();
            const QKeyCombination key = a->shortcut()[0];
            QTest::keyClick(box, key.key(), key.keyboardModifiers());
            ++tried;
            if (hits->value(a) != 1 || hits->size() != 1)
                missed << where + QStringLiteral("%1 ran %2 times, %3 commands ran")
                                      .arg(a->objectName())
                                      .arg(hits->value(a))
                                      .arg(hits->size());
        }
    }
    if (pressed)
        *pressed = tried;
    return missed;
}

namespace {

// The capabilities that let the superuser read, enter and write what its
// permissions close (capabilities are the thread's own).
constexpr unsigned kPassPermissions = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool capabilities(__user_cap_data_struct (&data)[2], bool set)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

} // namespace

PlainUser::PlainUser()
{
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false) || !(data[0].effective & kPassPermissions))
        return;
    m_effective = data[0].effective;
    data[0].effective &= ~kPassPermissions;
    m_dropped = capabilities(data, true);
}

PlainUser::~PlainUser()
{
    __user_cap_data_struct data[2] = {};
    if (!m_dropped || !capabilities(data, false))
        return;
    data[0].effective = m_effective;
    capabilities(data, true);
}

} // namespace testsupport
