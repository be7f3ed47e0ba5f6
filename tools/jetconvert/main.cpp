// Converts one Jet collection file into a new file of the program's own. The
// program runs it as a separate process, so that a damaged file can at worst
// end this helper. See src/jet/helperprotocol.h for what it is told and says.

#include "jet/converter.h"
#include "jet/helperprotocol.h"
#include "jet/jetreader.h"
#include "store/storeerror.h"

#include <QCoreApplication>
#include <cstdio>
#include <new>

namespace {

void say(const char* key, const QString& text)
{
    QString line = text;
    line.replace(u'\n', u' ');
    std::fputs(key, stdout);
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

int refuse(const QString& why)
{
    say(jet::protocol::kError, why);
    std::fflush(stdout);
    return jet::protocol::kRefused;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The library's options change what it prints and how it reads; the
    // conversion must not depend on them.
    qunsetenv("MDBOPTS");
    qunsetenv("MDBICONV");
    const QStringList args = app.arguments();
    if (args.size() != 4 ||
        (args[1] != QLatin1String(jet::protocol::kEntries) && args[1] != QLatin1String(jet::protocol::kData))) {
        std::fputs("usage: jetconvert entries|data JETFILE NEWFILE\n", stderr);
        return 2;
    }
    const auto which =
        args[1] == QLatin1String(jet::protocol::kEntries) ? jet::CollectionFile::Entries : jet::CollectionFile::Data;
    try {
        const jet::ConversionSummary s = jet::convertJetFile(which, args[2], args[3], [](qint64 done, qint64 total) {
            say(jet::protocol::kProgress, QStringLiteral("%1 %2").arg(done).arg(total));
            std::fflush(stdout);
        });
        say(jet::protocol::kRows, QString::number(s.rows));
        say(jet::protocol::kObjects, QString::number(s.objects));
        for (const QString& n : s.notes)
            say(jet::protocol::kNote, n);
        // Success is said only when the program has heard all of it.
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            return 3;
        return 0;
    } catch (const jet::JetError& e) {
        return refuse(e.message());
    } catch (const store::StoreError& e) {
        return refuse(e.message());
    } catch (const std::bad_alloc&) {
        return refuse(QStringLiteral("the file needs more memory than there is."));
    }
}
