#pragma once
// What the report tests share: the shipped templates in a test's program
// folder, a collection of many entries, and the text of a PDF.

#include "store/database.h"
#include "store/fields.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace reportfixture {

inline QString templatesSource() { return QStringLiteral(TOLVANE_SOURCE_DIR) + QStringLiteral("/reports"); }

// The six standard templates and the example, as the build puts them beside
// the program.
inline void copyTemplates(const testsupport::AppDir& dir)
{
    const QDir src(templatesSource());
    for (const QString& name : src.entryList({QStringLiteral("*.rpt")}, QDir::Files))
        QFile::copy(src.filePath(name), dir.file(name));
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// Adds entries numbered N-00001 ... to the collection, every tenth of gold.
inline void addEntries(const testsupport::AppDir& dir, int count)
{
    auto db = store::Database::open(dir.entries());
    store::inTransaction(*db, [&] {
        store::Statement st(db->handle(), QStringLiteral("INSERT INTO ferlo (Number, Topic, Metal, Country, Date_, "
                                                         "Purchase, Present_day) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
        for (int i = 1; i <= count; ++i) {
            st.reset();
            st.bind(1, QStringLiteral("N-%1").arg(i, 5, 10, QLatin1Char('0')));
            st.bind(2, QStringLiteral("Bulk entry %1").arg(i));
            st.bind(3, i % 10 == 0 ? QStringLiteral("Gold") : QStringLiteral("Copper"));
            st.bind(4, QStringLiteral("Country %1").arg(i % 7));
            st.bind(5, QStringLiteral("2000,01,%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
            st.bind(6, 1.0);
            st.bind(7, 2.0);
            st.exec();
        }
    });
}

// Entries whose values are the widest each field takes: every text at its
// longest, in wide capitals, unbroken or with separators only, in accented
// and non-Latin letters; the largest and smallest numbers; a loaded Notes far
// longer than the form allows. Every third is of gold.
inline void addWidestEntries(const testsupport::AppDir& dir, int count)
{
    const QStringList fields{
        QStringLiteral("Number"),         QStringLiteral("Copy"),           QStringLiteral("Topic"),
        QStringLiteral("Obverse_Design"), QStringLiteral("Obverse_Legend"), QStringLiteral("Obverse_Designer"),
        QStringLiteral("Reverse_Design"), QStringLiteral("Reverse_Legend"), QStringLiteral("Reverse_Designer"),
        QStringLiteral("Edge"),           QStringLiteral("Country"),        QStringLiteral("Denomination"),
        QStringLiteral("Metal"),          QStringLiteral("Shape"),          QStringLiteral("Condition"),
        QStringLiteral("Mint"),           QStringLiteral("Mintage"),        QStringLiteral("Diameter"),
        QStringLiteral("Thickness"),      QStringLiteral("Weight"),         QStringLiteral("Date"),
        QStringLiteral("Date_"),          QStringLiteral("Quantity"),       QStringLiteral("Varieties"),
        QStringLiteral("Remarks"),        QStringLiteral("Period"),         QStringLiteral("History"),
        QStringLiteral("Notes"),          QStringLiteral("On_Loan_to"),     QStringLiteral("On_Loan_Date"),
        QStringLiteral("Purchase"),       QStringLiteral("Present_day")};
    const auto rep = [](const QString& s, int n) { return s.repeated(n / int(s.size()) + 1).left(n); };
    // Three kinds of text: wide capitals in one unbroken word, words with
    // separators and no spaces, and accented and non-Latin letters.
    const QStringList kinds{QStringLiteral("W"), QStringLiteral("MDCCC·LXX-IV/"),
                            QStringLiteral("ÉÀÖÅŒ Ωμέγα Жёлудь 東京 ")};
    auto db = store::Database::open(dir.entries());
    store::inTransaction(*db, [&] {
        QStringList marks;
        for (int i = 1; i <= fields.size(); ++i)
            marks << QStringLiteral("?%1").arg(i);
        QStringList quoted;
        for (const QString& f : fields)
            quoted << u'"' + f + u'"';
        store::Statement st(
            db->handle(),
            QStringLiteral("INSERT INTO ferlo (%1) VALUES (%2)").arg(quoted.join(u", "), marks.join(u", ")));
        for (int i = 0; i < count; ++i) {
            const QString kind = kinds[i % kinds.size()];
            st.reset();
            for (int f = 0; f < fields.size(); ++f) {
                const QString& name = fields[f];
                const store::FieldDef* def = store::entryField(name.toStdString());
                QVariant v;
                if (name == u"Number")
                    v = i % 2
                            ? QStringLiteral("9999999%1").arg(i % 1000, 3, 10, QLatin1Char('0'))
                            : rep(QStringLiteral("W"), 7) + QStringLiteral("%1").arg(i % 1000, 3, 10, QLatin1Char('0'));
                else if (name == u"Quantity")
                    v = i % 2 ? qint64(-2147483648LL) : qint64(2147483647);
                else if (name == u"Purchase")
                    v = i % 5 == 4 ? 0.01 : 9999999.99;
                else if (name == u"Present_day")
                    v = i % 3 ? 9999999.99 : 617283.94;
                else if (name == u"Metal")
                    v = i % 3 == 0 ? QStringLiteral("Gold WWWWWWWWWW") : rep(kind, 15);
                else if (name == u"Date" || name == u"On_Loan_Date")
                    v = i % 2 ? QStringLiteral("28,Sep,1998 AD.") : QStringLiteral("28,May,1998 BC.");
                else if (name == u"Diameter" || name == u"Thickness" || name == u"Weight")
                    v = QStringLiteral("888.8");
                else if (name == u"Notes" && i % 4 == 0)
                    v = rep(QStringLiteral("A long note, loaded as it was kept; ") + kind, 5000);
                else
                    v = rep(kind, def->width);
                st.bind(f + 1, v);
            }
            st.exec();
        }
    });
}

inline bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

// The text of a PDF file in reading order, as pdftotext gives it.
inline QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPages(const QString& pdf) { return int(pdfText(pdf).count(u'\f')); }

} // namespace reportfixture
