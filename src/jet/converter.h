#pragma once
// Converts one Jet collection file into a new file of the program's own
// schema. It runs in the helper program (tools/jetconvert), never in the
// program's window: the Jet reader works on untrusted bytes.

#include <QString>
#include <QStringList>
#include <functional>

namespace jet {

enum class CollectionFile { Entries, Data };

struct ConversionSummary {
    qint64 rows = 0;    // entries of ferlo, or values of data_tbl
    qint64 objects = 0; // entries that carry an object
    QStringList notes;  // what the user should know: fields left behind, values rounded
};

// Reads every row of ferlo (or data_tbl) from the Jet file at source and
// writes them into a new file at target, which is made afresh. Every value is
// kept: IDs, texts (as UTF-8), numbers, currency to the nearest REAL, empty
// apart from missing. Objects become the program's object format. The source
// is only read. When this returns the target is complete, self-contained (no
// log or journal beside it), checked and on the disk; on any failure it is
// removed and JetError says why. A new entry's ID continues after the
// highest the Jet table ever gave, so that no deleted entry's ID comes back.
//
// progress, when given, hears the rows read so far and the rows the table
// counts (an estimate) now and then.
using Progress = std::function<void(qint64 done, qint64 total)>;
ConversionSummary convertJetFile(CollectionFile which, const QString& source, const QString& target,
                                 const Progress& progress = {});

// Currency is a count of ten-thousandths. The REAL nearest to value / 10000,
// worked out from the exact decimal, never through a rounded double.
double currencyToReal(qint64 tenThousandths);
// True when the REAL gives back exactly the same currency value.
bool currencyKeptExactly(qint64 tenThousandths, double real);
// "-12.3456", "7", "0.05": the exact decimal text of a currency value.
QString currencyText(qint64 tenThousandths);

} // namespace jet
