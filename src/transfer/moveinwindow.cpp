#include "transfer/moveinwindow.h"

#include "store/collectionfolder.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "transfer/csvwindow.h"
#include "transfer/package.h"
#include "ui/filedialog.h"
#include "ui/messagebox.h"
#include "ui/modal.h"
#include "ui/progresswindow.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace transfer {

namespace {

QString entriesFile() { return store::appFile(QString::fromLatin1(store::kEntriesFileName)); }

void fillPreview(QTableWidget* table, movein::Source& source, const QList<movein::Route>& routes)
{
    const QStringList fields = movein::previewFields();
    const QList<QStringList> rows = movein::preview(source, routes);
    table->clear();
    table->setRowCount(int(rows.size()));
    table->setColumnCount(int(fields.size()));
    table->setHorizontalHeaderLabels(fields);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < fields.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
    table->resizeColumnsToContents();
}

} // namespace

QDialog* makeMoveInPreview(QWidget* parent, const QString& file, movein::Source& source, QList<movein::Route>& routes)
{
    auto* dp = new QDialog(parent);
    QDialog& d = *dp;
    d.setObjectName(QStringLiteral("moveinimport"));
    d.setWindowTitle(QStringLiteral("Import from Another Program"));
    auto* layout = new QVBoxLayout(&d);
    auto* label = new QLabel(QStringLiteral("The first entries of \"%1\" (%2, %3 entries) as they will be stored, and "
                                            "where each field of the file goes. Values without a field of their own "
                                            "become labelled lines in %4.")
                                 .arg(QDir::toNativeSeparators(file), movein::kindName(source.kind()))
                                 .arg(source.entryCount())
                                 .arg(QLatin1String(movein::kLinesField)),
                             &d);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* preview = new QTableWidget(&d);
    preview->setObjectName(QStringLiteral("moveinpreview"));
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fillPreview(preview, source, routes);
    layout->addWidget(preview);

    auto* map = new QTableWidget(int(routes.size()), 2, &d);
    map->setObjectName(QStringLiteral("moveinfields"));
    map->setEditTriggers(QAbstractItemView::NoEditTriggers);
    map->setHorizontalHeaderLabels({QStringLiteral("Field of the file"), QStringLiteral("Goes to")});
    const QStringList targets = movein::targets();
    for (int i = 0; i < routes.size(); ++i) {
        const movein::Route& r = routes[i];
        map->setItem(i, 0,
                     new QTableWidgetItem(r.caption == r.source ? r.source
                                                                : QStringLiteral("%1 (%2)").arg(r.caption, r.source)));
        auto* box = new QComboBox(map);
        box->setObjectName(QStringLiteral("moveinroute_%1").arg(r.source));
        if (r.target == QLatin1String(movein::kToPhotos))
            box->addItems({QString::fromLatin1(movein::kToPhotos), QString::fromLatin1(movein::kLeftOut)});
        else
            box->addItems(targets);
        box->setCurrentText(r.target);
        QObject::connect(box, &QComboBox::currentTextChanged, &d, [&routes, i, preview, &source](const QString& t) {
            routes[i].target = t;
            routes[i].why.clear();
            fillPreview(preview, source, routes);
        });
        map->setCellWidget(i, 1, box);
    }
    map->resizeColumnsToContents();
    map->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(map);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Import"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(buttons);
    d.resize(760, 560);
    return dp;
}

bool importFromAnotherProgram(QWidget* parent)
{
    const QString file = ui::chooseFile(
        parent, ui::FileRequest{.kind = ui::FileRequest::Kind::Open,
                                .caption = QStringLiteral("Import from Another Program"),
                                .dir = QDir::homePath(),
                                .filter = QStringLiteral("Collections (*.db *.tc *.xml *.csv);;All files (*)"),
                                .objectName = QStringLiteral("moveinfile")});
    if (file.isEmpty())
        return false;
    const movein::Kind kind = movein::detectKind(file);
    if (kind == movein::Kind::Csv)
        return importCsvFile(parent, file);
    if (kind == movein::Kind::Package) {
        try {
            ui::ProgressWindow window(parent, {.objectName = "packageprogress",
                                               .label = QStringLiteral("Reading and adding the entries..."),
                                               .modality = Qt::WindowModal,
                                               .showAfterMs = 500});
            const package::Counts c = package::importPackage(
                store::appDir(), file, [&window](int permille) { return window.stepPermille(permille); });
            window.reset();
            if (c.cancelled) {
                ui::notice(parent, QStringLiteral("The import was stopped. Nothing was added."));
                return false;
            }
            ui::notice(parent,
                       QStringLiteral("%1 entries, %2 objects and %3 photos were added.")
                               .arg(c.entries)
                               .arg(c.objects)
                               .arg(c.photos) +
                           (c.newIds == 1
                                ? QStringLiteral("\n1 entry got a new ID, since the one in the package was taken.")
                            : c.newIds ? QStringLiteral("\n%1 entries got a new ID, since the one in the "
                                                        "package was taken.")
                                             .arg(c.newIds)
                                       : QString()));
            return c.entries > 0;
        } catch (const store::UserError& e) {
            ui::message(parent, e.message(), ui::Icon::Stop);
            return false;
        }
    }
    const auto ask = [parent, &file](bool again) -> std::optional<QString> {
        QInputDialog d(parent);
        d.setObjectName(QStringLiteral("moveinpassword"));
        d.setWindowTitle(QStringLiteral("Import from Another Program"));
        d.setLabelText(
            again
                ? QStringLiteral("That password is not right. The password of \"%1\":")
                      .arg(QDir::toNativeSeparators(file))
                : QStringLiteral("\"%1\" is guarded by a password. Its password:").arg(QDir::toNativeSeparators(file)));
        d.setTextEchoMode(QLineEdit::Password);
        if (!ui::runModal(d))
            return std::nullopt;
        return d.textValue();
    };
    auto source = movein::Source::open(file, ask);
    if (source->declined())
        return false;
    if (!source->refusal().isEmpty()) {
        ui::message(parent, source->refusal() + QStringLiteral("\nNothing was added."), ui::Icon::Stop);
        return false;
    }
    QList<movein::Route> routes = movein::defaultRoutes(*source);
    {
        std::unique_ptr<QDialog> d(makeMoveInPreview(parent, file, *source, routes));
        if (!ui::runModal(*d))
            return false;
    }
    movein::Outcome outcome;
    bool asked = false;
    try {
        ui::ProgressWindow window(parent, {.objectName = "moveinprogress",
                                           .label = QStringLiteral("Reading and adding the entries..."),
                                           .modality = Qt::WindowModal,
                                           .showAfterMs = 500});
        outcome = movein::importSource(
            entriesFile(), *source, routes, [&window](qint64 done, qint64 total) { return window.step(done, total); },
            [&](const movein::Outcome& o) {
                window.reset();
                asked = true;
                return ui::message(parent, movein::describe(o, true) + QStringLiteral("\n\nAdd them?"),
                                   ui::Icon::Question, ui::Buttons::OkCancel) == ui::Answer::Ok;
            },
            movein::collectionPhotos(store::appDir()));
    } catch (const store::StoreError& e) {
        ui::message(parent, QStringLiteral("The entries could not be added: %1\nNothing was added.").arg(e.message()),
                    ui::Icon::Stop);
        return false;
    }
    if (!outcome.refusal.isEmpty())
        ui::message(parent, movein::describe(outcome), ui::Icon::Stop);
    else if (outcome.added > 0)
        ui::notice(parent, movein::describe(outcome));
    else if (outcome.cancelled && !asked)
        ui::notice(parent, movein::describe(outcome)); // stopped by Cancel in the progress window
    return outcome.added > 0;
}

} // namespace transfer

namespace transfer {

void exportPackage(QWidget* parent)
{
    const QString file =
        ui::chooseFile(parent, ui::FileRequest{.kind = ui::FileRequest::Kind::Save,
                                               .caption = QStringLiteral("Export Collection Package"),
                                               .dir = QDir::homePath(),
                                               .filter = QStringLiteral("Packages (*.zip);;All files (*)"),
                                               .objectName = QStringLiteral("packagefile"),
                                               .selected = QStringLiteral("Collection.zip"),
                                               .defaultSuffix = QStringLiteral("zip")});
    if (file.isEmpty())
        return;
    try {
        const package::Counts c = package::exportPackage(store::appDir(), file);
        ui::notice(parent, QStringLiteral("%1 entries, %2 objects and %3 photos were written to \"%4\".")
                               .arg(c.entries)
                               .arg(c.objects)
                               .arg(c.photos)
                               .arg(QDir::toNativeSeparators(file)));
    } catch (const store::UserError& e) {
        ui::message(parent, QStringLiteral("The collection could not be exported: %1").arg(e.message()),
                    ui::Icon::Stop);
    }
}

} // namespace transfer
