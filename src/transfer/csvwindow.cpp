/*
 * Runs CSV export and import from the window side: it picks a file, shows progress with Cancel,
 * and reports the result in message boxes. Export passes the entries file and the chosen path to
 * csv::exportFile. Import reads one csv::Source into a csv::Plan and stops early if the plan holds
 * a refusal. Otherwise it shows the preview dialog, then calls csv::importFile, whose confirm
 * callback asks before the accepted rows are added. Store errors from either direction are caught
 * and shown as a stop message, and only the import tells its caller whether anything was added.
 */
#include "transfer/csvwindow.h"

#include "store/collectionfolder.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "transfer/csvio.h"
#include "ui/filedialog.h"
#include "ui/messagebox.h"
#include "ui/modal.h"
#include "ui/progresswindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace transfer {

namespace {

// The entries file of the open collection, built by store::appFile from the fixed entries file
// name, is both the export source and the import target.
QString entriesFile() { return store::appFile(QString::fromLatin1(store::kEntriesFileName)); }

// Open and Save share the caption, the home folder, the CSV filter and the object name; only Save
// proposes a suffix and a file name. Callers take an empty result as no file chosen.
QString pickFile(QWidget* parent, const char* name, const QString& caption, ui::FileRequest::Kind kind)
{
    ui::FileRequest request{.kind = kind,
                            .caption = caption,
                            .dir = QDir::homePath(),
                            .filter = QStringLiteral("CSV files (*.csv);;All files (*)"),
                            .objectName = QString::fromLatin1(name)};
    // The default suffix and proposed name only make sense when a new file is written, so an Open
    // request leaves them unset.
    if (kind == ui::FileRequest::Kind::Save) {
        request.defaultSuffix = QStringLiteral("csv");
        request.selected = QStringLiteral("Entries.csv");
    }
    return ui::chooseFile(parent, request);
}

// The progress window of an import or export, as a csv::Progress.
struct CsvProgress {
    // The window is window-modal and appears only after 500 ms, so a quick run never shows it.
    ui::ProgressWindow window;
    CsvProgress(QWidget* parent, const QString& label)
        : window(parent, {.objectName = "csvprogress", .label = label, .modality = Qt::WindowModal, .showAfterMs = 500})
    {}
    csv::Progress progress()
    {
        // The lambda captures this, so the Progress it returns must not outlive this CsvProgress.
        // Both callers use it only inside the try block that owns the object. The bool from
        // window.step is passed back unchanged.
        return [this](qint64 done, qint64 total) { return window.step(done, total); };
    }
};

// OK goes on.
bool showPreview(QWidget* parent, const QString& file, const csv::Plan& plan)
{
    // The unique_ptr deletes the dialog as soon as the answer is known, instead of leaving it
    // alive as a child of parent.
    std::unique_ptr<QDialog> d(makeImportPreview(parent, file, plan));
    return ui::runModal(*d);
}

} // namespace

QDialog* makeImportPreview(QWidget* parent, const QString& file, const csv::Plan& plan)
{
    auto* dp = new QDialog(parent);
    QDialog& d = *dp;
    d.setObjectName(QStringLiteral("csvimport"));
    d.setWindowTitle(QStringLiteral("Import from CSV"));
    auto* layout = new QVBoxLayout(&d);
    auto* label = new QLabel(QStringLiteral("The first rows of \"%1\", and the field each column goes to. Every row is "
                                            "checked before anything is added.")
                                 .arg(QDir::toNativeSeparators(file)),
                             &d);
    label->setWordWrap(true);
    layout->addWidget(label);
    // There is one row more than the preview rows. Row 0 holds each column's target, and the
    // file's rows start at row 1.
    auto* table = new QTableWidget(int(plan.preview.size()) + 1, int(plan.columns.size()), &d);
    table->setObjectName(QStringLiteral("csvpreview"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList headers;
    for (int c = 0; c < plan.columns.size(); ++c) {
        const csv::Column& col = plan.columns[c];
        headers << col.header;
        // An empty field means the column is not imported, and its note gives the reason in the
        // first row.
        auto* to = new QTableWidgetItem(col.field.isEmpty() ? QStringLiteral("(not imported: %1)").arg(col.note)
                                                            : QStringLiteral("to %1").arg(col.field));
        QFont f = to->font();
        f.setBold(true);
        to->setFont(f);
        table->setItem(0, c, to);
        // value(c) gives an empty string when a preview row is shorter than the column list, so
        // ragged rows leave blank cells.
        for (int r = 0; r < plan.preview.size(); ++r)
            table->setItem(r + 1, c, new QTableWidgetItem(plan.preview[r].value(c)));
    }
    table->setHorizontalHeaderLabels(headers);
    QStringList rowLabels{QStringLiteral("goes to")};
    // The rows as a spreadsheet numbers them, as the report names them.
    for (int r = 0; r < plan.preview.size(); ++r)
        rowLabels << QStringLiteral("row %1").arg(plan.previewRows.value(r, r + 2));
    // The first row's label "goes to" matches the bold target row. When previewRows has no number
    // for a row, the fallback r + 2 counts one header line, so the first preview row is labelled
    // "row 2".
    table->setVerticalHeaderLabels(rowLabels);
    table->resizeColumnsToContents();
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Import"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(buttons);
    // The size is fixed at the start and does not depend on the number of columns; the table
    // scrolls when the content is wider.
    d.resize(720, 360);
    // The caller owns the returned dialog. showPreview deletes it through a unique_ptr.
    return dp;
}

void exportCsv(QWidget* parent)
{
    const QString file =
        pickFile(parent, "csvexportfile", QStringLiteral("Export to CSV"), ui::FileRequest::Kind::Save);
    if (file.isEmpty())
        return;
    // A negative count from exportFile gets no notice, and it is not shown as an error either.
    qint64 rows = 0;
    try {
        // The progress object lives inside the try block, so its window is destroyed before any
        // error or notice box appears.
        CsvProgress progress(parent, QStringLiteral("Writing the entries..."));
        rows = csv::exportFile(entriesFile(), file, progress.progress());
    } catch (const store::StoreError& e) {
        ui::message(parent, QStringLiteral("The entries could not be exported: %1").arg(e.message()), ui::Icon::Stop);
        return;
    }
    if (rows >= 0)
        ui::notice(parent,
                   QStringLiteral("%1 entries were written to \"%2\".").arg(rows).arg(QDir::toNativeSeparators(file)));
}

bool importCsv(QWidget* parent)
{
    const QString file =
        pickFile(parent, "csvimportfile", QStringLiteral("Import from CSV"), ui::FileRequest::Kind::Open);
    if (file.isEmpty())
        return false;
    return importCsvFile(parent, file);
}

// The steps run in order: plan, refusal check, preview, then import with a confirmation question
// inside the progress.
bool importCsvFile(QWidget* parent, const QString& file)
{
    // Read once: a pipe gives its rows to the preview and the import alike.
    const csv::Source source(file);
    const csv::Plan plan = csv::readPlan(source);
    // A refusal found while reading the plan stops the import before the preview, and nothing is
    // written.
    if (!plan.refusal.isEmpty()) {
        ui::message(parent, plan.refusal + QStringLiteral("\nNothing was added."), ui::Icon::Stop);
        return false;
    }
    if (!showPreview(parent, file, plan))
        return false;
    csv::Outcome outcome;
    bool asked = false;
    QString noneAccepted;
    try {
        CsvProgress progress(parent, QStringLiteral("Checking and adding the rows..."));
        // The confirm callback closes the progress window so it does not cover the question. If no
        // row is accepted, it saves the description for later and returns false without asking.
        // Otherwise it records that it asked and adds only on Ok.
        outcome = csv::importFile(entriesFile(), source, progress.progress(), [&](const csv::Outcome& o) {
            progress.window.reset();
            if (o.added == 0) {
                noneAccepted = csv::describe(o, 30);
                return false;
            }
            asked = true;
            return ui::message(parent,
                               csv::describe(o, 30, csv::When::Before) +
                                   (o.added == 1 ? QStringLiteral("\n\nAdd the accepted row?")
                                                 : QStringLiteral("\n\nAdd the %1 accepted rows?").arg(o.added)),
                               ui::Icon::Question, ui::Buttons::OkCancel) == ui::Answer::Ok;
        });
    } catch (const store::StoreError& e) {
        ui::message(parent, QStringLiteral("The rows could not be added: %1\nNothing was added.").arg(e.message()),
                    ui::Icon::Stop);
        return false;
    }
    // Only the first matching report is shown: refusal, then no row accepted, then rows added. If
    // the question was answered Cancel and nothing was added, none of these branches applies and
    // no further message is shown.
    if (!outcome.refusal.isEmpty())
        ui::message(parent, csv::describe(outcome), ui::Icon::Stop);
    else if (!noneAccepted.isEmpty())
        ui::notice(parent, noneAccepted);
    else if (outcome.added > 0)
        ui::notice(parent, outcome.added == 1
                               ? QStringLiteral("1 row was added to the collection.")
                               : QStringLiteral("%1 rows were added to the collection.").arg(outcome.added));
    else if (!asked)
        ui::notice(parent, csv::describe(outcome)); // stopped by Cancel in the progress window
    // The caller gets true only when at least one row was added.
    return outcome.added > 0;
}

} // namespace transfer
