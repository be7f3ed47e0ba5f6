// The program as a user's system gets it: the command line without a display,
// the files "cmake --install" puts under a prefix, their validators, and the
// Debian package.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// kId names the desktop, metainfo and icon files checked below.
const QString kBuild = QStringLiteral(TOLVANE_BUILD_DIR);
const QString kId = u"org.tolvane.CoinTolvane"_s;

// Holds one child process's outcome: its exit code, or -1 if it crashed or could not be run, and
// its standard output and error as text.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {})
{
    QProcess p;
    // An empty environment leaves the child with this process's own environment.
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    // As long as it takes: a busy machine is slow, not wrong.
    if (!p.waitForFinished(-1)) {
        r.err = program + u" could not be run: "_s + p.errorString();
        return r;
    }
    // A crash counts as -1 even when QProcess reports an exit code.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// No display of any kind: what runs here must not need one.
QProcessEnvironment noDisplay()
{
    // Starts from the full environment and removes only the variables that point Qt at a display
    // or a platform.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

QString tool(const char* name)
{
    // When the tool is not on PATH, this warns and returns an empty path; each caller decides
    // whether that fails the test.
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        qWarning("%s is missing: ./dev installs it", name);
    return path;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        // Installs once for the whole class, into a temporary prefix that is removed with m_prefix
        // when the test object ends.
        const Run r = run(QStringLiteral(CMAKE_COMMAND), {u"--install"_s, kBuild, u"--prefix"_s, m_prefix.path()});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }

    void helpAndVersionWithoutDisplay_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("expected");
        QTest::newRow("--help") << u"--help"_s << u"Usage: tolvane [--browse] [FOLDER]"_s;
        QTest::newRow("-h") << u"-h"_s << u"--export-csv FILE [FOLDER]"_s;
        QTest::newRow("--version") << u"--version"_s << u"tolvane 1.0\n"_s;
        QTest::newRow("-v") << u"-v"_s << u"tolvane 1.0\n"_s;
    }
    void helpAndVersionWithoutDisplay()
    {
        QFETCH(QString, arg);
        QFETCH(QString, expected);
        // Both the build's program and the installed copy must print the expected text, exit with
        // 0 and write nothing to standard error.
        for (const QString& program : QStringList{kBuild + u"/bin/tolvane"_s, m_prefix.path() + u"/bin/tolvane"_s}) {
            const Run r = run(program, {arg}, noDisplay());
            QCOMPARE(r.code, 0);
            QVERIFY2(r.out.contains(expected), qPrintable(r.out));
            QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        }
    }

    void unknownOption()
    {
        QProcessEnvironment env = noDisplay();
        // Unlike the help and version runs, this run is given the offscreen platform.
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        const Run r = run(kBuild + u"/bin/tolvane"_s, {u"--frobnicate"_s}, env);
        // Expects exit code 2 and a message naming the option on standard error.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(u"--frobnicate is not understood"_s), qPrintable(r.err));
    }

    void installedFiles()
    {
        const QString p = m_prefix.path();
        for (const QString& f : QStringList{
                 u"bin/tolvane"_s, u"libexec/tolvane/jetconvert"_s, u"share/tolvane/collect.hlp"_s,
                 u"share/tolvane/Binder32.bmp"_s, u"share/tolvane/Co_Gene.rpt"_s, u"share/tolvane/UserExample.rpt"_s,
                 u"share/tolvane/UserPhotoCatalogue.rpt"_s, u"share/tolvane/collection/Data.mdb"_s,
                 u"share/tolvane/collection/Entries.MDB"_s, u"share/man/man1/tolvane.1"_s,
                 u"share/applications/"_s + kId + u".desktop"_s, u"share/metainfo/"_s + kId + u".metainfo.xml"_s,
                 u"share/icons/hicolor/scalable/apps/"_s + kId + u".svg"_s})
            QVERIFY2(QFileInfo(p + u'/' + f).isFile(), qPrintable(f));
        // Each size's PNG must be exactly that size. A missing file loads as a null image, whose
        // size does not match.
        for (int size : {16, 32, 48, 64, 128, 256}) {
            const QString png = p + u"/share/icons/hicolor/%1x%1/apps/"_s.arg(size) + kId + u".png"_s;
            QImage img(png);
            QCOMPARE(img.size(), QSize(size, size));
        }
        // Nothing of a build folder's collection beside the installed program.
        QVERIFY(!QFileInfo::exists(p + u"/bin/Entries.MDB"_s));
    }

    // The installed program has no collection beside it: it uses the user's
    // data folder and finds its standard files in PREFIX/share/tolvane.
    void installedProgramUsesTheDataFolder()
    {
        // XDG_DATA_HOME points at an empty folder, so the program finds no collection there. It
        // exits with 1, and the error names HOME/tolvane.
        QTemporaryDir home;
        QProcessEnvironment env = noDisplay();
        env.insert(u"XDG_DATA_HOME"_s, home.path());
        const QString program = m_prefix.path() + u"/bin/tolvane"_s;
        Run r = run(program, {u"--export-csv"_s, home.filePath(u"none.csv"_s)}, env);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(home.filePath(u"tolvane"_s)), qPrintable(r.err));

        // Copying the installed sample collection into the data folder lets the export write at
        // least one entry.
        QDir().mkpath(home.filePath(u"tolvane"_s));
        const QString shared = m_prefix.path() + u"/share/tolvane/collection/"_s;
        for (const char* f : {"Entries.MDB", "Data.mdb"})
            QVERIFY(QFile::copy(shared + QLatin1String(f), home.filePath(u"tolvane/"_s + QLatin1String(f))));
        r = run(program, {u"--export-csv"_s, home.filePath(u"sample.csv"_s)}, env);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(u" entries written"_s) && !r.out.startsWith(u"0 "_s), qPrintable(r.out));
    }

    void validators()
    {
        const QString p = m_prefix.path();
        const QString desktop = tool("desktop-file-validate");
        QVERIFY(!desktop.isEmpty());
        Run r = run(desktop, {p + u"/share/applications/"_s + kId + u".desktop"_s});
        QVERIFY2(r.code == 0 && r.out.isEmpty(), qPrintable(r.out + r.err));
        const QString appstream = tool("appstreamcli");
        QVERIFY(!appstream.isEmpty());
        r = run(appstream, {u"validate"_s, u"--no-net"_s, p + u"/share/metainfo/"_s + kId + u".metainfo.xml"_s});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        const QString man = tool("groff");
        // groff is optional, while desktop-file-validate and appstreamcli are required.
        if (!man.isEmpty()) {
            // -z discards the formatted output and -ww turns on all warnings, so any warning on
            // standard error fails the check.
            r = run(man, {u"-man"_s, u"-Tutf8"_s, u"-ww"_s, u"-z"_s, p + u"/share/man/man1/tolvane.1"_s});
            QVERIFY2(r.code == 0 && r.err.isEmpty(), qPrintable(r.err));
        }
    }

    void debianPackage()
    {
        QTemporaryDir out;
        Run r = run(QStringLiteral(CPACK_COMMAND),
                    {u"-G"_s, u"DEB"_s, u"--config"_s, kBuild + u"/CPackConfig.cmake"_s, u"-B"_s, out.path()});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        const QStringList debs = QDir(out.path()).entryList({u"*.deb"_s});
        // Exactly one package is built, and its file name carries the name, version and
        // architecture.
        QCOMPARE(debs, QStringList{u"tolvane_1.0_amd64.deb"_s});
        const QString dpkg = tool("dpkg-deb");
        QVERIFY(!dpkg.isEmpty());
        r = run(dpkg, {u"-c"_s, out.filePath(debs[0])});
        QCOMPARE(r.code, 0);
        QStringList files;
        // dpkg-deb -c lists the contents the way tar does: directory lines start with 'd', and the
        // path is the last field.
        for (const QString& line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith(u'd'))
                files << line.section(u' ', -1);
        }
        files.sort();
        QStringList expected{u"./usr/bin/tolvane"_s,
                             u"./usr/libexec/tolvane/jetconvert"_s,
                             u"./usr/share/applications/"_s + kId + u".desktop"_s,
                             u"./usr/share/man/man1/tolvane.1"_s,
                             u"./usr/share/metainfo/"_s + kId + u".metainfo.xml"_s,
                             u"./usr/share/icons/hicolor/scalable/apps/"_s + kId + u".svg"_s,
                             u"./usr/share/tolvane/Binder32.bmp"_s,
                             u"./usr/share/tolvane/collect.hlp"_s,
                             u"./usr/share/tolvane/collection/Data.mdb"_s,
                             u"./usr/share/tolvane/collection/Entries.MDB"_s};
        for (int size : {16, 32, 48, 64, 128, 256})
            expected << u"./usr/share/icons/hicolor/%1x%1/apps/"_s.arg(size) + kId + u".png"_s;
        // Every report in the source tree's reports folder must be in the package.
        for (const QString& rpt : QDir(QStringLiteral(TOLVANE_SOURCE_DIR) + u"/reports"_s).entryList({u"*.rpt"_s}))
            expected << u"./usr/share/tolvane/"_s + rpt;
        expected.sort();
        QCOMPARE(files, expected);
    }

private:
    // Lives as long as the test object, so every test sees the same install.
    QTemporaryDir m_prefix;
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
