#pragma once
// The copy / paste options window: which sections a copy takes and a paste
// writes. It is made once and only hidden, so the choices last for the run.

#include "transfer/copybuffer.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace transfer {

class CopyOptionsWindow : public QDialog {
    Q_OBJECT
public:
    explicit CopyOptionsWindow(QWidget* parent = nullptr);

    Sections sections() const;
    QCheckBox* details() const { return m_details; }
    QCheckBox* infoNotes() const { return m_infoNotes; }

    // Shown modally; returns when "&Ok" hides it.
    void showModal();

private:
    QCheckBox* m_details;
    QCheckBox* m_infoNotes;
    QPushButton* m_ok;
};

} // namespace transfer
