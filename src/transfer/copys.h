#pragma once
// The copy / paste options window: which sections a copy takes and a paste
// writes. It is made once and only hidden, so the choices last for the run.

#include "transfer/copybuffer.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace transfer {

class copys : public QDialog {
    Q_OBJECT
public:
    explicit copys(QWidget* parent = nullptr);

    Sections sections() const;
    QCheckBox* details() const { return m_check1; }
    QCheckBox* infoNotes() const { return m_check2; }

    // Shown modally; returns when "&Ok" hides it.
    void showModal();

private:
    QCheckBox* m_check1; // Check3D1
    QCheckBox* m_check2; // Check3D2
    QPushButton* m_ok;   // Command1
};

} // namespace transfer
