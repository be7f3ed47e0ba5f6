/*
 * Shows a report in a print preview, sends it to a printer, or saves it as PDF, with a progress
 * window for long reports. Each path sets up a high-resolution QPrinter through setUpPrinter, then
 * renders with the callback of a ReportProgress, and shows any ReportError as a message.
 * windowOutput picks preview or print by destination, and useWindows gives the engine this output
 * and a progress window for the reading before layout.
 */
#include "reports/output.h"
#include "reports/painter.h"

#include "reports/reporterror.h"
#include "ui/filedialog.h"
#include "ui/messagebox.h"
#include "ui/modal.h"
#include "ui/progresswindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>

namespace reports {

namespace {

QString askPdfFile(QWidget* parent, const QString& suggested)
{
    QString path = ui::chooseSaveFile(parent, QStringLiteral("Save the Report as PDF"), suggested,
                                      QStringLiteral("PDF files (*.pdf)"));
    // An empty path means the dialog was cancelled and is returned as it is; the check ignores
    // case, so "sales.PDF" gets no second ending.
    if (!path.isEmpty() && !path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    return path;
}

// The progress window of a long report; a short one shows none.
class ReportProgress {
public:
    ReportProgress(const ReportDocument& report, QWidget* parent)
    {
        // Below kProgressFromEntries rows there is no window, and the callback answers true at
        // every step.
        if (report.rows.size() >= kProgressFromEntries)
            m_window = std::make_unique<ui::ProgressWindow>(
                parent, ui::ProgressWindow::Options{
                            .objectName = "reportProgress",
                            .title = report.title,
                            .label = QStringLiteral("Preparing %1 entries...").arg(report.rows.size())});
    }

    Progress callback()
    {
        // The lambda holds this, so it must not outlive the ReportProgress; a false answer from
        // stepPermille stops the rendering.
        return [this](int permille) { return !m_window || m_window->stepPermille(permille); };
    }

private:
    std::unique_ptr<ui::ProgressWindow> m_window;
};

void setUpPrinter(QPrinter& printer, const ReportDocument& report)
{
    printer.setDocName(report.title);
    printer.setPageOrientation(report.tmpl.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

QString suggestedPdfName(const ReportDocument& report)
{
    QString name = report.title;
    // Every other character becomes an underscore: "Q3/Sales" gives "Q3_Sales".
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != u' ' && c != u'-' && c != u'_')
            c = u'_';
    // A title of only spaces or no title gives "Report.pdf".
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Report");
    return QDir::home().filePath(name.trimmed() + QStringLiteral(".pdf"));
}

} // namespace

void showPreview(ReportDocument& report, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("reportPreview"));
    preview.setWindowTitle(report.title);
    // The size is the smaller of the available area and 1000x900, raised to 85% of the area:
    // 1920x1080 available gives 1632x918.
    if (QScreen* screen = parent ? parent->screen() : nullptr)
        preview.resize(screen->availableSize().boundedTo(QSize(1000, 900)).expandedTo(screen->availableSize() * 0.85));

    // Each request renders afresh with its own progress window.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
        bool finished = false;
        try {
            ReportProgress progress(report, &preview);
            finished = render(report, *target, progress.callback());
        } catch (const ReportError& e) {
            ui::message(&preview, e.message());
        }
        // Queued, so the dialog closes after this slot returns, not during the paint request.
        if (!finished) // cancelled or failed: there is nothing to show
            QMetaObject::invokeMethod(&preview, &QDialog::reject, Qt::QueuedConnection);
    });

    auto* savePdf = new QAction(QStringLiteral("Save as &PDF..."), &preview);
    savePdf->setObjectName(QStringLiteral("savePdf"));
    savePdf->setToolTip(QStringLiteral("Save the report as a PDF file"));
    QObject::connect(savePdf, &QAction::triggered, &preview, [&] {
        const QString path = askPdfFile(&preview, suggestedPdfName(report));
        if (path.isEmpty())
            return;
        try {
            ReportProgress progress(report, &preview);
            // The PDF takes the printer's page layout, so it keeps the orientation and margins the
            // preview shows.
            renderToPdf(report, path, progress.callback(), printer.pageLayout());
        } catch (const ReportError& e) {
            ui::message(&preview, e.message());
        }
    });
    // At the front of the tool bar, where a narrow window does not hide it.
    if (auto* bar = preview.findChild<QToolBar*>()) {
        // With an empty tool bar, value(0) gives null and the action is appended.
        QAction* first = bar->actions().value(0);
        bar->insertAction(first, savePdf);
        bar->insertSeparator(first);
    } else {
        preview.addAction(savePdf);
    }
    ui::runModal(preview);
}

void printWithDialog(ReportDocument& report, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("reportPrintDialog"));
    dialog.setWindowTitle(QStringLiteral("Print %1").arg(report.title));
    if (!ui::runModal(dialog))
        return;
    ReportProgress progress(report, parent);
    if (!render(report, printer, progress.callback()))
        printer.abort();
}

void useWindows(ReportEngine& engine, QWidget* parent)
{
    // The window of reading and sorting lives from the first moment of a
    // report until its pages are laid out, which have their own.
    auto window = std::make_shared<std::unique_ptr<ui::ProgressWindow>>();
    engine.preparing = [window, parent](const QString& title, qint64 entries, int permille) {
        // A negative permille closes the window and lets the work go on.
        if (permille < 0) {
            window->reset();
            return true;
        }
        if (!*window && entries >= kProgressFromEntries) {
            *window = std::make_unique<ui::ProgressWindow>(
                parent, ui::ProgressWindow::Options{.objectName = "reportProgress",
                                                    .title = title,
                                                    .label = QStringLiteral("Reading %1 entries...").arg(entries)});
            // Lets the new window paint before the reading continues.
            QCoreApplication::processEvents();
        }
        if (!*window)
            return true;
        // When stepPermille answers false, the window closes and false goes back to the engine.
        if (!(*window)->stepPermille(permille)) {
            window->reset();
            return false;
        }
        return true;
    };
    engine.output = windowOutput(parent);
}

ReportEngine::Output windowOutput(QWidget* parent)
{
    return [parent](ReportDocument& report, qint32 destination) {
        // Destination 0 opens the preview; any other value opens the print dialog.
        if (destination == 0)
            showPreview(report, parent);
        else
            printWithDialog(report, parent);
    };
}

} // namespace reports
