#include "reports/output.h"

#include "reports/reporterror.h"
#include "ui/filedialog.h"
#include "ui/messagebox.h"
#include "ui/modal.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QToolBar>

namespace reports {

namespace {

QString askPdfFile(QWidget* parent, const QString& suggested)
{
    QString path = ui::chooseSaveFile(parent, QStringLiteral("Save the Report as PDF"), suggested,
                                      QStringLiteral("PDF files (*.pdf)"));
    if (!path.isEmpty() && !path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    return path;
}

// The progress window of a long report; a short one shows none.
class ProgressWindow {
public:
    ProgressWindow(const ReportDocument& report, QWidget* parent)
    {
        if (report.rows.size() < kProgressFromEntries)
            return;
        m_box = std::make_unique<QProgressDialog>(QStringLiteral("Preparing %1 entries...").arg(report.rows.size()),
                                                  QStringLiteral("Cancel"), 0, 1000, parent);
        m_box->setObjectName(QStringLiteral("reportProgress"));
        m_box->setWindowTitle(report.title);
        m_box->setWindowModality(Qt::ApplicationModal);
        m_box->setAutoReset(false);
        m_box->setAutoClose(false);
        m_box->setMinimumDuration(0);
        m_box->show();
        m_sinceEvents.start();
    }

    Progress callback()
    {
        return [this](int permille) {
            if (!m_box)
                return true;
            // A new value lets the window take its events (the Cancel button
            // among them); a report of many thousand pages moves it by a
            // thousandth only every few seconds, so the events are also taken
            // whenever a moment has passed.
            if (permille != m_box->value()) {
                m_box->setValue(permille);
                m_sinceEvents.start();
            } else if (m_sinceEvents.elapsed() >= kEventsEveryMs) {
                QCoreApplication::processEvents();
                m_sinceEvents.start();
            }
            return !m_box->wasCanceled();
        };
    }

private:
    static constexpr qint64 kEventsEveryMs = 50;
    std::unique_ptr<QProgressDialog> m_box;
    QElapsedTimer m_sinceEvents;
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
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != u' ' && c != u'-' && c != u'_')
            c = u'_';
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
    if (QScreen* screen = parent ? parent->screen() : nullptr)
        preview.resize(screen->availableSize().boundedTo(QSize(1000, 900)).expandedTo(screen->availableSize() * 0.85));

    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
        bool finished = false;
        try {
            ProgressWindow progress(report, &preview);
            finished = render(report, *target, progress.callback());
        } catch (const ReportError& e) {
            ui::message(&preview, e.message());
        }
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
            ProgressWindow progress(report, &preview);
            renderToPdf(report, path, progress.callback(), printer.pageLayout());
        } catch (const ReportError& e) {
            ui::message(&preview, e.message());
        }
    });
    // At the front of the tool bar, where a narrow window does not hide it.
    if (auto* bar = preview.findChild<QToolBar*>()) {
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
    ProgressWindow progress(report, parent);
    if (!render(report, printer, progress.callback()))
        printer.abort();
}

void useWindows(ReportEngine& engine, QWidget* parent)
{
    // The window of reading and sorting lives from the first moment of a
    // report until its pages are laid out, which have their own.
    auto box = std::make_shared<std::unique_ptr<QProgressDialog>>();
    auto since = std::make_shared<QElapsedTimer>();
    engine.preparing = [box, since, parent](const QString& title, qint64 entries, int permille) {
        if (permille < 0) {
            box->reset();
            return true;
        }
        if (!*box && entries >= kProgressFromEntries) {
            auto dialog = std::make_unique<QProgressDialog>(QStringLiteral("Reading %1 entries...").arg(entries),
                                                            QStringLiteral("Cancel"), 0, 1000, parent);
            dialog->setObjectName(QStringLiteral("reportProgress"));
            dialog->setWindowTitle(title);
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setAutoReset(false);
            dialog->setAutoClose(false);
            dialog->setMinimumDuration(0);
            dialog->show();
            QCoreApplication::processEvents();
            *box = std::move(dialog);
            since->start();
        }
        QProgressDialog* dialog = box->get();
        if (!dialog)
            return true;
        if (permille != dialog->value())
            dialog->setValue(permille);
        else if (since->elapsed() >= 50)
            QCoreApplication::processEvents();
        since->start();
        if (dialog->wasCanceled()) {
            box->reset();
            return false;
        }
        return true;
    };
    engine.output = windowOutput(parent);
}

ReportEngine::Output windowOutput(QWidget* parent)
{
    return [parent](ReportDocument& report, qint32 destination) {
        if (destination == 0)
            showPreview(report, parent);
        else
            printWithDialog(report, parent);
    };
}

} // namespace reports
