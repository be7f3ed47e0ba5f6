// Renders the program's windows to PNG files, so that anyone can look at the
// layouts without a display:  snapshot OUTPUT_DIR
// The windows are made over the collection files beside the program.

#include "browser/browsermodel.h"
#include "browser/browserwindow.h"
#include "dates/calendarwindow.h"
#include "dates/datetexts.h"
#include "mainwindow/aboutbox.h"
#include "mainwindow/helpviewer.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/restorewindows.h"
#include "mainwindow/splashwindow.h"
#include "objects/insertobject.h"
#include "objects/objectwindow.h"
#include "objects/photostore.h"
#include "photos/photoswindow.h"
#include "photos/photoview.h"
#include "picklists/picklisteditor.h"
#include "picklists/picklistwindow.h"
#include "reports/engine.h"
#include "reports/output.h"
#include "reports/painter.h"
#include "reports/printchoices.h"
#include "reports/printwindow.h"
#include "reports/reporterror.h"
#include "reports/userreportswindow.h"
#include "search/entryorderwindow.h"
#include "search/gotowindow.h"
#include "search/searchwindow.h"
#include "statistics/statisticsmodel.h"
#include "statistics/statisticswindow.h"
#include "store/collectionfolder.h"
#include "store/fields.h"
#include "store/picklisttable.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/texts.h"
#include "support/coinpictures.h"
#include "support/widestvalues.h"
#include "transfer/copyoptionswindow.h"
#include "transfer/csvio.h"
#include "transfer/csvwindow.h"
#include "transfer/moveinfixtures.h"
#include "transfer/moveinsource.h"
#include "transfer/moveinwindow.h"
#include "ui/entryhost.h"
#include "ui/fonts.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

void save(QWidget* w, const QString& dir, const QString& name)
{
    w->show();
    QApplication::processEvents();
    const QString path = dir + u'/' + name + u".png";
    if (w->grab().save(path))
        std::printf("%s\n", qPrintable(path));
    w->hide();
}

// The main window and another window as they stand on the screen, on a
// plain desktop: the part of the screen's free area round the two.
void saveOnScreen(QWidget* main, QWidget* other, const QString& dir, const QString& name)
{
    main->show();
    other->show();
    QApplication::processEvents();
    const QRect area = main->geometry()
                           .united(other->geometry())
                           .adjusted(-24, -24, 24, 24)
                           .intersected(main->screen()->availableGeometry());
    const QPixmap first = main->grab();
    const QPixmap second = other->grab();
    const qreal ratio = first.devicePixelRatio();
    QPixmap desktop(area.size() * ratio);
    desktop.setDevicePixelRatio(ratio);
    desktop.fill(QColor(0x3A, 0x6E, 0xA5));
    QPainter p(&desktop);
    p.drawPixmap(main->geometry().topLeft() - area.topLeft(), first);
    p.drawPixmap(other->geometry().topLeft() - area.topLeft(), second);
    p.end();
    const QString path = dir + u'/' + name + u".png";
    if (desktop.save(path))
        std::printf("%s\n", qPrintable(path));
}

// The Photos window over a copy of the collection in a folder of its own,
// so that the photos made for the picture never reach the collection.
class CopyHost : public ui::EntryHost {
public:
    explicit CopyHost(const QString& file)
    {
        m_set.setDatabaseName(file);
        m_set.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
        m_set.refresh();
        m_set.moveFirst();
    }
    QWidget* hostWindow() override { return nullptr; }
    store::RecordSet& mainRecordSet() override { return m_set; }
    QString fieldText(const QString& field) const override { return m_set.field(field).toString(); }
    void setFieldText(const QString&, const QString&) override {}
    bool commitEntry() override { return true; }

private:
    store::RecordSet m_set;
};

void savePhotosWindow(const QString& out)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QLatin1String(store::kEntriesFileName));
    if (!QFile::copy(store::appFile(QLatin1String(store::kEntriesFileName)), file))
        return;
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    CopyHost host(file);
    // The sample rupee, whose photos these are.
    host.mainRecordSet().findFirst(QStringLiteral("Country = 'India'"));
    const auto entry = host.mainRecordSet().currentKey();
    if (!entry)
        return;
    const QColor silver(196, 198, 204);
    const QColor bronze(176, 116, 72);
    {
        objects::PhotoStore photos(host.mainRecordSet().database());
        using testsupport::coinPicture;
        using testsupport::encoded;
        photos.add(*entry,
                   encoded(coinPicture({QStringLiteral("GEORGIVS VI D G BR OMN REX"), QStringLiteral("VI"),
                                        QStringLiteral("KING EMPEROR"), silver},
                                       900),
                           "JPG"),
                   objects::PhotoSide::Obverse);
        photos.add(*entry,
                   encoded(coinPicture({QStringLiteral("INDIA * ONE RUPEE *"), QStringLiteral("1"),
                                        QStringLiteral("1940"), silver},
                                       900),
                           "JPG"),
                   objects::PhotoSide::Reverse);
        // The edge: a reeded band, photographed from the side.
        QImage edge(900, 300, QImage::Format_RGB32);
        {
            QPainter g(&edge);
            g.setRenderHint(QPainter::Antialiasing);
            g.fillRect(edge.rect(), QColor(38, 42, 54));
            QLinearGradient band(0, 100, 0, 200);
            band.setColorAt(0, silver.lighter(150));
            band.setColorAt(0.5, silver);
            band.setColorAt(1, silver.darker(200));
            g.fillRect(QRectF(40, 100, 820, 100), band);
            g.setPen(QPen(silver.darker(170), 3));
            for (int x = 46; x < 860; x += 9)
                g.drawLine(QPointF(x, 104), QPointF(x, 196));
        }
        photos.add(*entry, encoded(edge, "JPG"), objects::PhotoSide::Edge);
        photos.add(*entry,
                   encoded(coinPicture({QStringLiteral("MINT MARK"), QStringLiteral("B"), {}, silver}, 600), "JPG"),
                   objects::PhotoSide::Further, QStringLiteral("Mint mark under the date"));
        photos.add(
            *entry,
            encoded(coinPicture(
                        {QStringLiteral("PATTERN PIECE"), QStringLiteral("1/4"), QStringLiteral("ANNA"), bronze}, 600),
                    "JPG"),
            objects::PhotoSide::Further, QStringLiteral("A bronze quarter anna beside it"));
    }
    // The Photo Catalogue over the copy: its coins photographed too.
    {
        objects::PhotoStore photos(host.mainRecordSet().database());
        const QList<std::pair<QString, testsupport::CoinLook>> more{
            {QStringLiteral("Switzerland"),
             {QStringLiteral("CONFOEDERATIO HELVETICA"), QStringLiteral("5"), QStringLiteral("FR."), silver}},
            {QStringLiteral("United States"),
             {QStringLiteral("UNITED STATES OF AMERICA"), QStringLiteral("$1"), QStringLiteral("ONE DOLLAR"),
              silver.darker(105)}},
        };
        store::RecordSet& set = host.mainRecordSet();
        for (const auto& [country, look] : more) {
            set.findFirst(u"Country = '" + country + u'\'');
            const auto key = set.currentKey();
            if (set.noMatch() || !key)
                continue;
            testsupport::CoinLook back = look;
            back.legend = country.toUpper();
            back.figure = QStringLiteral("*");
            photos.add(*key, testsupport::encoded(testsupport::coinPicture(look, 600), "JPG"),
                       objects::PhotoSide::Obverse);
            photos.add(*key, testsupport::encoded(testsupport::coinPicture(back, 600), "JPG"),
                       objects::PhotoSide::Reverse);
        }
        set.findFirst(QStringLiteral("Country = 'India'"));
        const QString shipped = store::appFile(QStringLiteral("UserPhotoCatalogue.rpt"));
        const QString before = store::appDir();
        store::setAppDir(folder.path());
        try {
            reports::ReportEngine engine;
            engine.setReportFileName(shipped);
            const QString pdf = QDir(out).filePath(QStringLiteral("PhotoCatalogue.pdf"));
            if (reports::renderToPdf(engine.prepare(), pdf))
                std::printf("%s\n", qPrintable(pdf));
        } catch (const store::UserError& e) {
            std::fprintf(stderr, "Photo Catalogue: %s\n", qPrintable(e.message()));
        }
        store::setAppDir(before);
    }
    photos::PhotosWindow window(host);
    window.resize(1000, 700);
    save(&window, out, QStringLiteral("Photos"));
    // A photo alone, compared with its other side at one zoom.
    const QList<objects::Photo> shown = window.photos();
    if (!shown.isEmpty()) {
        window.show();
        window.showAlone(shown.first().id);
        window.setComparing(true);
        QApplication::processEvents();
        window.singleView()->zoomIn();
        save(&window, out, QStringLiteral("Photos-compare"));
    }
}

// A picture for the object window, made here: the window only shows it and
// never stores it.
QByteArray samplePicture()
{
    QImage img(360, 240, QImage::Format_RGB32);
    img.fill(QColor(0x20, 0x30, 0x48));
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 2; ++i) {
        QRadialGradient metal(QPointF(95 + i * 170, 100), 110);
        metal.setColorAt(0, i ? QColor(255, 230, 140) : QColor(235, 235, 240));
        metal.setColorAt(1, i ? QColor(160, 110, 30) : QColor(120, 120, 130));
        g.setBrush(metal);
        g.setPen(QPen(QColor(60, 60, 60), 2));
        g.drawEllipse(QPointF(95 + i * 170, 120), 80, 80);
        g.setPen(QColor(50, 40, 20));
        g.drawText(QRectF(15 + i * 170, 100, 160, 40), Qt::AlignCenter,
                   i ? QStringLiteral("1 RUPEE") : QStringLiteral("INDIA 1940"));
    }
    g.end();
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(ui::programFont());
    // The windows open where a first start puts them, and the places they
    // remember at the end are kept away from the user's own settings.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("snapshots");
    QDir().mkpath(out);
    ui::MessageRecorder::start(); // nothing may wait for a click here

    mainwindow::MainWindow collect;
    if (!collect.load(false))
        return 1;
    save(&collect, out, QStringLiteral("Collect-details"));
    collect.showInfoNotes();
    save(&collect, out, QStringLiteral("Collect-info"));
    collect.showDetails();

    // Every box with the widest value of its field; the entry's own texts go
    // back afterwards, so nothing of this can reach the file.
    QHash<QString, QString> own;
    for (const mainwindow::WidestValue& v : mainwindow::kWidestValues) {
        const QString field = store::latin1(v.field);
        if (own.contains(field))
            continue;
        own.insert(field, collect.fieldText(field));
        collect.setFieldText(field, store::latin1(v.text));
    }
    save(&collect, out, QStringLiteral("Collect-widest"));
    collect.showInfoNotes();
    save(&collect, out, QStringLiteral("Collect-widest-info"));
    collect.showDetails();
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        collect.setFieldText(it.key(), it.value());

    // The collection browser beside it, its thumbnails decoded.
    collect.show(); // the browser places itself beside the window shown
    QApplication::processEvents();
    collect.browseCollection();
    if (browser::BrowserWindow* b = collect.browserWindow()) {
        // First where the window puts itself beside the main window.
        b->show();
        QApplication::processEvents();
        b->model().thumbnails().waitForDone();
        saveOnScreen(&collect, b, out, QStringLiteral("Browser-beside"));
        b->resize(1000, 560);
        b->show();
        QApplication::processEvents();
        b->model().thumbnails().waitForDone();
        QApplication::processEvents();
        save(b, out, QStringLiteral("Browser"));
        b->close();
    }

    // The collection in figures: what the sample coins are worth, by country.
    collect.showStatistics();
    if (auto* s = collect.findChild<statistics::StatisticsWindow*>(QStringLiteral("Statistics"))) {
        s->setGrouping(statistics::Grouping::Country);
        s->setMeasure(statistics::Measure::Present);
        s->setChartKind(statistics::ChartKind::Bars);
        s->table()->sortByColumn(statistics::StatisticsModel::PresentColumn, Qt::DescendingOrder);
        s->resize(1150, 560);
        s->show();
        QApplication::processEvents();
        save(s, out, QStringLiteral("Statistics"));
        // And the page it prints, table and chart.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(out).filePath(QStringLiteral("Statistics.pdf")));
        s->printTo(printer);
        s->close();
    }

    savePhotosWindow(out);

    mainwindow::SplashWindow intro;
    intro.timer()->stop();
    save(&intro, out, QStringLiteral("intro"));
    mainwindow::AboutBox about;
    about.step();
    save(&about, out, QStringLiteral("aboutbox"));
    mainwindow::HelpViewer help;
    help.browser()->setHtml(mainwindow::HelpViewer::howToUseText());
    save(&help, out, QStringLiteral("HelpViewer"));

    transfer::CopyOptionsWindow copyOptions(&collect);
    save(&copyOptions, out, QStringLiteral("copys"));
    objects::InsertObject insertObject(&collect);
    save(&insertObject, out, QStringLiteral("InsertObject"));
    {
        // The import window over the collection's own entries.
        const QString csvFile = out + QStringLiteral("/entries.csv");
        transfer::csv::exportFile(store::appFile(QString::fromLatin1(store::kEntriesFileName)), csvFile);
        std::unique_ptr<QDialog> preview(
            transfer::makeImportPreview(&collect, csvFile, transfer::csv::readPlan(csvFile)));
        save(preview.get(), out, QStringLiteral("csvimport"));
        QFile::remove(csvFile);
    }
    {
        // The preview of a move in from another program, over a small
        // collection of that program written here.
        const QString file = out + QStringLiteral("/other-program.db");
        QList<moveinfixtures::Coin> coins;
        const char* countries[] = {"Österreich", "Schweiz", "Ελλάδα"};
        for (int i = 0; i < 3; ++i)
            coins << moveinfixtures::Coin{{{QStringLiteral("title"), QStringLiteral("Coin %1").arg(i + 1)},
                                           {QStringLiteral("country"), QString::fromUtf8(countries[i])},
                                           {QStringLiteral("value"), 5},
                                           {QStringLiteral("unit"), QStringLiteral("Franken")},
                                           {QStringLiteral("year"), 1887 + i},
                                           {QStringLiteral("catalognum1"), QStringLiteral("KM# %1").arg(120 + i)},
                                           {QStringLiteral("status"), QStringLiteral("owned")}},
                                          {},
                                          {}};
        moveinfixtures::writeNumismat(file, 10, coins);
        auto source = transfer::movein::Source::open(file, {});
        QList<transfer::movein::Route> routes = transfer::movein::defaultRoutes(*source);
        std::unique_ptr<QDialog> preview(transfer::makeMoveInPreview(&collect, file, *source, routes));
        save(preview.get(), out, QStringLiteral("MoveIn"));
        source.reset();
        QFile::remove(file);
    }
    {
        mainwindow::DeletedWindow deleted(collect);
        save(&deleted, out, QStringLiteral("Deleted"));
        mainwindow::RestoreWindow restore(collect);
        save(&restore, out, QStringLiteral("Restore"));
    }
    try {
        objects::ObjectWindow objectWindow(&collect);
        objectWindow.load();
        objectWindow.setWindowTitle(u"[ Object for :- " + collect.fieldText(QStringLiteral("Topic")) + u" ]");
        store::EntryObject picture;
        picture.fileName = QStringLiteral("rupee-1940.png");
        picture.mediaType = QStringLiteral("image/png");
        picture.data = samplePicture();
        objectWindow.container()->setObject(picture);
        save(&objectWindow, out, QStringLiteral("OLEForm"));
        store::EntryObject sound;
        sound.fileName = QStringLiteral("ring test.wav");
        sound.mediaType = QStringLiteral("audio/x-wav");
        sound.data = QByteArray(48000, '\0');
        objectWindow.container()->setObject(sound);
        save(&objectWindow, out, QStringLiteral("OLEForm-sound"));
    } catch (const store::StoreError& e) {
        std::printf("OLEForm: %s\n", qPrintable(e.message()));
    }

    search::SearchWindow searchOptions(&collect);
    save(&searchOptions, out, QStringLiteral("search"));
    search::GotoWindow gotoRec(collect, &collect);
    save(&gotoRec, out, QStringLiteral("gotorec"));
    search::EntryOrderWindow changeOr(collect, QStringLiteral("Number"), &collect);
    save(&changeOr, out, QStringLiteral("changeor"));
    // The calendar, the pick list of metals and its editor, without writing.
    dates::CalendarWindow calendar(collect, dates::kDatePairs[0], &collect);
    save(&calendar, out, QStringLiteral("frmcal"));
    try {
        picklists::PickListWindow pickList(collect, *store::pickListFor("Metal"), &collect);
        pickList.heading()->setText(QStringLiteral("Metal"));
        pickList.listValues().setRecordSource(picklists::categorySource(QStringLiteral("Metal")));
        pickList.listValues().refresh();
        pickList.list()->setCurrentRow(2);
        save(&pickList, out, QStringLiteral("Datalist"));
        picklists::PickListEditor editor(&pickList);
        editor.openCategory(QStringLiteral("Metal"), 15, pickList.listValues().recordSource());
        save(&editor, out, QStringLiteral("EDITOR"));
    } catch (const store::StoreError& e) {
        std::printf("Datalist: %s\n", qPrintable(e.message()));
    }

    reports::PrintWindow prints(collect);
    save(&prints, out, QStringLiteral("prints"));
    reports::UserReportsWindow printUser(nullptr);
    save(&printUser, out, QStringLiteral("PrintUser"));
    // The standard reports as PDF files: pdftoppm turns their pages into pictures.
    for (const reports::StandardReport& r : reports::kStandardReports) {
        const QString pdf = out + u"/report-" + QString::fromLatin1(r.file).chopped(4) + u".pdf";
        reports::ReportEngine engine;
        engine.output = [&](reports::ReportDocument& doc, qint32) { reports::renderToPdf(doc, pdf); };
        try {
            engine.setReportFileName(store::appFile(QString::fromLatin1(r.file)));
            engine.setReportTitle(QString::fromLatin1(r.title));
            engine.setSortFields(0, QStringLiteral("+{ferlo.Number}"));
            engine.setStart(1);
            std::printf("%s\n", qPrintable(pdf));
        } catch (const reports::ReportError& e) {
            std::printf("%s: %s\n", r.file, qPrintable(e.message()));
        }
    }
    // The preview window of the General Listing, as the screen destination shows it.
    try {
        reports::ReportEngine engine;
        engine.setReportFileName(store::appFile(QStringLiteral("Co_Gene.rpt")));
        engine.setReportTitle(QStringLiteral("Coin Tolvane General Listing"));
        reports::ReportDocument doc = engine.prepare();
        QTimer::singleShot(1000, &collect, [&] {
            if (QWidget* preview = QApplication::activeModalWidget()) {
                const QString path = out + QStringLiteral("/reportPreview.png");
                if (preview->grab().save(path))
                    std::printf("%s\n", qPrintable(path));
                preview->close();
            }
        });
        reports::showPreview(doc, &collect);
    } catch (const reports::ReportError& e) {
        std::printf("preview: %s\n", qPrintable(e.message()));
    }
    return 0;
}
