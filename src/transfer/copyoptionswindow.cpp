/*
 * Builds the options window at fixed twip positions and keeps its two check boxes for the whole
 * run. The window is only ever hidden, so sections() reads whatever the user last left checked.
 */
#include "transfer/copyoptionswindow.h"

#include "ui/modal.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace transfer {

CopyOptionsWindow::CopyOptionsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("copys"));
    setWindowTitle(QStringLiteral("Copy / Paste Options"));
    // No control box: the window is left only through "&Ok".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Sizes and positions are in twips, which ui::twipsSize and ui::twipsRect convert for the
    // screen.
    setFixedSize(ui::twipsSize(4800, 2160));

    auto* label = new QLabel(QStringLiteral("Select / Deselect sections to be Copied / Pasted"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(ui::twipsRect(240, 180, 4320, 285));

    m_details = new QCheckBox(QStringLiteral("Details Section"), this);
    m_details->setObjectName(QStringLiteral("Check3D1"));
    m_details->setGeometry(ui::twipsRect(480, 600, 3000, 315));
    m_infoNotes = new QCheckBox(QStringLiteral("Info / Notes Section"), this);
    m_infoNotes->setObjectName(QStringLiteral("Check3D2"));
    m_infoNotes->setGeometry(ui::twipsRect(480, 1000, 3000, 315));
    // Both sections start chosen, so a copy and a paste work before anyone
    // has visited this window.
    m_details->setChecked(true);
    m_infoNotes->setChecked(true);

    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("Command1"));
    m_ok->setGeometry(ui::twipsRect(3360, 1560, 1215, 375));
    m_ok->setDefault(true);
    // Hiding instead of closing keeps the window and its check boxes alive, so the choices last
    // until the next call.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::hide);
}

// Read from the boxes each time, so a change takes effect at the next copy or paste.
Sections CopyOptionsWindow::sections() const { return {m_details->isChecked(), m_infoNotes->isChecked()}; }

void CopyOptionsWindow::showModal()
{
    // An already visible window is not run modally a second time.
    if (isVisible())
        return;
    ui::runModal(*this);
}

} // namespace transfer
