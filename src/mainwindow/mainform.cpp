// The two pages of the main window: captions, boxes and buttons placed as
// the form table says, and each box bound to its field.
#include "mainwindow/mainwindow.h"

#include "browser/browserwindow.h"
#include "browser/listing.h"
#include "dates/calendar.h"
#include "dates/datetexts.h"
#include "jet/jetimport.h"
#include "mainwindow/aboutbox.h"
#include "mainwindow/formlayout.h"
#include "mainwindow/helpviewer.h"
#include "mainwindow/places.h"
#include "mainwindow/splashwindow.h"
#include "mainwindow/widgets.h"
#include "objects/openobjectwindow.h"
#include "objects/picturereader.h"
#include "picklists/picklist.h"
#include "reports/printoptions.h"
#include "search/entryorder.h"
#include "search/searchcommands.h"
#include "statistics/statisticswindow.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/fields.h"
#include "store/picklisttable.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/texts.h"
#include "transfer/copypaste.h"
#include "transfer/csvwindow.h"
#include "ui/banner.h"
#include "ui/bindings.h"
#include "ui/dialogform.h"
#include "ui/fonts.h"
#include "ui/hourglass.h"
#include "ui/menukeys.h"
#include "ui/messagebox.h"
#include "ui/modal.h"
#include "ui/pictures.h"
#include "ui/textboxes.h"
#include "ui/twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLineEdit>
#include <QLockFile>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

namespace mainwindow {

namespace {

// Text colour of every caption and of the rule between the description and the measures.
const QColor kBlue(0x00, 0x00, 0xFF);

} // namespace

// Builds the window top-down: a fixed-size backdrop, then the banner, the Add label, the tabs, the
// two pages, their captions and boxes from the form tables, and the arrows. It fills m_fieldBoxes,
// m_controls and m_copyFlag. bindFields looks boxes up by field name in m_fieldBoxes, so it must
// run after this. The form opens on the Details page.
void MainWindow::buildForm()
{
    auto* central = new Backdrop(this);
    central->setObjectName(QStringLiteral("CollectForm"));
    // Fixed size 9360 by 6030 twips. The pages run from 720 to 720 + 4935 = 5655, which is exactly
    // where the tab labels start.
    central->setFixedSize(ui::twipsSize(9360, 6030));
    setCentralWidget(central);

    m_banner = new ui::Banner(central);
    m_banner->setObjectName(QStringLiteral("Image1"));
    // Starts 120 twips above the top edge, so the top of the picture is cut off. The width matches
    // the pages' 8655 at x 360.
    m_banner->setGeometry(ui::twipsRect(360, -120, 8655, 975));

    auto* add = new ClickLabel(QStringLiteral("Add"), central);
    add->setObjectName(QStringLiteral("Label35"));
    add->setAlignment(Qt::AlignCenter);
    // Spans the full 9360 width so the caption is centred over the banner. It is made after the
    // banner, so as the later sibling it is drawn on top.
    add->setGeometry(ui::twipsRect(0, 180, 9360, 420));
    QFont addFont = add->font();
    addFont.setPointSizeF(14);
    addFont.setBold(true);
    add->setFont(addFont);
    ui::setTextColour(add, Qt::white);
    add->setCursor(Qt::PointingHandCursor);
    add->setToolTip(QStringLiteral("Add an entry"));
    connect(add, &ClickLabel::clicked, this, &MainWindow::addEntry);

    // Tabs first, so that the pages cover their upper part.
    auto* detailsShape = new TabShape(QColor(0x80, 0x00, 0x00), central);
    detailsShape->setObjectName(QStringLiteral("Shape2"));
    // The tab shape spans 5400 to 5940. The pages end at 5655, so they hide its top 255 twips and
    // only the lower part shows below them.
    detailsShape->setGeometry(ui::twipsRect(360, 5400, 1455, 540));
    auto* infoShape = new TabShape(QColor(0x80, 0x80, 0x00), central);
    infoShape->setObjectName(QStringLiteral("Shape3"));
    infoShape->setGeometry(ui::twipsRect(1800, 5400, 1575, 540));
    m_detailsTab = new ClickLabel(QStringLiteral("Details"), central);
    m_detailsTab->setObjectName(QStringLiteral("Label25"));
    m_detailsTab->setGeometry(ui::twipsRect(360, 5655, 1455, 285));
    m_infoTab = new ClickLabel(QStringLiteral("Info / Notes"), central);
    m_infoTab->setObjectName(QStringLiteral("Label24"));
    m_infoTab->setGeometry(ui::twipsRect(1800, 5655, 1575, 285));
    for (QLabel* l : {m_detailsTab, m_infoTab}) {
        l->setAlignment(Qt::AlignCenter);
        l->setCursor(Qt::PointingHandCursor);
    }
    // The cast reaches ClickLabel's clicked signal for the two tab labels.
    connect(static_cast<ClickLabel*>(m_detailsTab), &ClickLabel::clicked, this, &MainWindow::showDetails);
    connect(static_cast<ClickLabel*>(m_infoTab), &ClickLabel::clicked, this, &MainWindow::showInfoNotes);

    m_details = new QWidget(central);
    m_details->setObjectName(QStringLiteral("Picture8"));
    m_info = new QWidget(central);
    m_info->setObjectName(QStringLiteral("Picture7"));
    for (QWidget* page : {m_details, m_info}) {
        // Both pages take the same rectangle. showDetails and showInfoNotes keep one shown and the
        // other hidden.
        page->setGeometry(ui::twipsRect(360, 720, 8655, 4935));
        ui::setBackground(page, ui::kGrey);
        // Captions and boxes share the narrow face that shows every field's
        // widest value whole in the box the layout gives it.
        page->setFont(ui::boxFont());
    }

    // Page::Details maps to m_details. Any other page value maps to m_info.
    const auto pageOf = [this](Page p) { return p == Page::Details ? m_details : m_info; };

    for (const Caption& c : kCaptions) {
        auto* l = new QLabel(store::latin1(c.text), pageOf(c.page));
        // Every caption is kBoxH tall, so its vertically centred text lines up with the boxes of
        // its row.
        l->setGeometry(ui::twipsRect(c.x, c.y, c.w, kBoxH));
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ui::setTextColour(l, kBlue);
    }
    // The blue rule between the description and the measures.
    auto* rule = new QFrame(m_details);
    rule->setObjectName(QStringLiteral("Line1"));
    // Sits 45 twips above row 11 and is 15 twips tall. It starts at 120 and ends at 120 + 8415 =
    // 8535, leaving 120 twips on the right of the 8655-wide page.
    rule->setGeometry(ui::twipsRect(120, row(11) - 45, 8415, 15));
    ui::setBackground(rule, kBlue);

    // Each table entry becomes one widget. It is named after its control and registered in
    // m_controls, which the tab-order chains below look up by that name.
    for (const Box& b : kBoxes) {
        const QString name = store::latin1(b.control);
        QWidget* page = pageOf(b.page);
        QWidget* w = nullptr;
        switch (b.role) {
        case Role::FieldBox: {
            // The result is used unchecked, so every FieldBox entry's control must have a matching
            // entry in kFieldBoxes.
            const FieldBox* f = fieldBoxOf(b.control);
            // The box is limited to the stored field's width. It is keyed by field name rather
            // than control name, which is how fieldBox, fieldText and bindFields find it.
            w = ui::makeFieldBox(f->kind, store::entryField(f->field)->width, page);
            m_fieldBoxes.insert(store::latin1(f->field), w);
            break;
        }
        case Role::CopyFlag:
            m_copyFlag = new CopyFlag(page);
            w = m_copyFlag;
            break;
        case Role::ListButton:
        case Role::CalendarButton: {
            auto* button = new QToolButton(page);
            const bool calendar = b.role == Role::CalendarButton;
            button->setIcon(calendar ? ui::pictures::calendarPage() : ui::pictures::folder());
            button->setToolTip(calendar ? QStringLiteral("Choose the date from the calendar")
                                        : QStringLiteral("Choose from the list"));
            button->setAutoRaise(false);
            // openChooser gets the table entry itself, which tells a list button from a calendar
            // button and names the field to fill.
            connect(button, &QToolButton::clicked, this, [this, &b] { openChooser(b); });
            w = button;
            break;
        }
        }
        w->setObjectName(name);
        w->setGeometry(ui::twipsRect(b.x, b.y, b.w, b.h));
        m_controls.insert(name, w);
    }
    // The boxes that have no place on a page: the Copy flag's field, the
    // sortable date texts and the marker.
    for (const FieldBox& f : kFieldBoxes) {
        // Fields already placed by the box loop are skipped. Those left get a box on their page
        // with no geometry and no place in m_controls, so they join no tab chain but still hold
        // their field's value for binding.
        if (m_fieldBoxes.contains(store::latin1(f.field)))
            continue;
        QWidget* w = ui::makeFieldBox(f.kind, store::entryField(f.field)->width, pageOf(f.page));
        w->setObjectName(store::latin1(f.control));
        m_fieldBoxes.insert(store::latin1(f.field), w);
    }
    ui::setTextColour(fieldBox(QStringLiteral("Number")), QColor(0xFF, 0x00, 0x00));
    // Assumes the Copy field's box is a line edit.
    auto* copyBox = static_cast<QLineEdit*>(fieldBox(QStringLiteral("Copy")));
    // The Copy box holds the value and the flag only mirrors it. A click flips "Yes" to "No", and
    // any other text, including empty, becomes "Yes". The change then reaches the flag through
    // textChanged.
    connect(copyBox, &QLineEdit::textChanged, m_copyFlag, &CopyFlag::showValue);
    connect(m_copyFlag, &CopyFlag::toggleRequested, this,
            [copyBox] { copyBox->setText(copyBox->text() == u"Yes" ? QStringLiteral("No") : QStringLiteral("Yes")); });

    // The arrows stand in front of the pages.
    auto* prev = new ClickLabel(central);
    prev->setObjectName(QStringLiteral("Picture5"));
    prev->setPixmap(ui::pictures::arrowUpLeft());
    prev->setAlignment(Qt::AlignCenter);
    // y = 720 + 4935 - 330 = 5325, so the 330-high arrow ends on the page's bottom edge at 5655,
    // at the page's left edge.
    prev->setGeometry(ui::twipsRect(360, 720 + 4935 - 330, 390, 330));
    prev->setToolTip(QStringLiteral("Previous entry"));
    connect(prev, &ClickLabel::clicked, this, &MainWindow::previousEntry);
    auto* next = new ClickLabel(central);
    next->setObjectName(QStringLiteral("Picture4"));
    next->setPixmap(ui::pictures::arrowUpRight());
    next->setAlignment(Qt::AlignCenter);
    // x = 360 + 8655 - 345 = 8670, so the 345-wide arrow ends at 9015, the page's right edge.
    next->setGeometry(ui::twipsRect(360 + 8655 - 345, 720 + 4935 - 330, 345, 330));
    next->setToolTip(QStringLiteral("Next entry"));
    connect(next, &ClickLabel::clicked, this, &MainWindow::nextEntry);
    for (QWidget* w : {static_cast<QWidget*>(prev), static_cast<QWidget*>(next)})
        w->raise();

    // Links each name to the next one in the order. A list of n names gives n - 1 links, and the i
    // + 1 < size test keeps an empty list from wrapping the unsigned index.
    const auto chain = [this](const auto& order) {
        for (size_t i = 0; i + 1 < order.size(); ++i)
            QWidget::setTabOrder(m_controls.value(store::latin1(order[i])),
                                 m_controls.value(store::latin1(order[i + 1])));
    };
    // The two pages get separate chains, one per page.
    chain(kDetailsTabOrder);
    chain(kInfoTabOrder);

    m_info->hide();
    // Both pages are enabled only when the entry set has a current entry.
    updatePageState();
}

// Saves the shown entry first; if that fails, no chooser opens. A list button opens the pick list
// of its field, or nothing when the field has none. A calendar button opens a calendar for each
// date pair whose display field is this box's field.
void MainWindow::openChooser(const Box& b)
{
    if (!commitEntry())
        return;
    if (b.role == Role::ListButton) {
        if (const store::PickList* list = store::pickListFor(b.field))
            picklists::openPickList(*this, *list);
        return;
    }
    for (const dates::DatePair& pair : dates::kDatePairs)
        if (pair.display == b.field)
            dates::openCalendar(*this, pair);
}

// Gives each entry field that has a box a text binding, chosen by widget type, and hands it to
// m_entries for loading and saving. m_bindings owns every binding. m_entries and m_boxBindings
// keep raw pointers that stay valid as long as m_bindings holds them. Needs the boxes from
// buildForm.
void MainWindow::bindFields()
{
    for (const store::FieldDef& f : store::kEntryFields) {
        QWidget* w = fieldBox(store::latin1(f.name));
        if (!w)
            continue; // the object lives in the object window
        std::unique_ptr<ui::TextBinding> b;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // The value kind derived from the field's type decides how the line edit's text is
            // read and shown.
            b = ui::TextBinding::forLineEdit(edit, store::valueKindOf(f.type));
        } else if (auto* memo = qobject_cast<ui::LimitedTextEdit*>(w)) {
            b = ui::TextBinding::forBox(memo);
        }
        // A box that is neither a line edit nor a limited text edit is left unbound.
        if (!b)
            continue;
        // The binding just made for ID is dropped at continue. ID is not in m_boxBindings, so
        // fieldText reads its line edit directly.
        if (f.name == "ID")
            continue; // shown, never written
        m_entries.bind(store::latin1(f.name), b.get());
        m_boxBindings.insert(store::latin1(f.name), b.get());
        m_bindings.push_back(std::move(b));
    }
    // The ID box shows the key but is not written back.
    class ShowOnly : public store::FieldBinding {
    public:
        explicit ShowOnly(QLineEdit* e) : m_edit(e) {}
        // Shows the key as a number, for example 42 as "42", and a null key as an empty box.
        void load(const QVariant& v) override
        {
            m_edit->setText(v.isNull() ? QString() : QString::number(v.toLongLong()));
        }
        // Never dirty and carrying no value, so committing the entry never writes the key.
        bool isDirty() const override { return false; }
        QVariant value() const override { return {}; }
        void markClean() override {}

    private:
        QLineEdit* m_edit;
    };
    // Assumes the ID box exists and is a line edit.
    auto id = std::make_unique<ShowOnly>(static_cast<QLineEdit*>(fieldBox(QStringLiteral("ID"))));
    m_entries.bind(QStringLiteral("ID"), id.get());
    m_bindings.push_back(std::move(id));
}

} // namespace mainwindow
