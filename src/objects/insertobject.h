#pragma once
// The insert-object dialog of the object window: a file, and whether its
// bytes are embedded in the entry or only a link to it is kept.

#include "store/objectformat.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace objects {

// Asks the user for a file through the file-dialog door; empty when the
// user gave none.
QString chooseFile(QWidget* parent);

// Where the file dialog starts: the folder of the last file chosen while it
// exists, else the user's pictures folder if there is one, else the home
// folder.
QString fileDialogFolder();
// The dialog's filters: pictures, sounds, documents, all files.
QString fileDialogFilters();

class InsertObject : public QDialog {
    Q_OBJECT
public:
    explicit InsertObject(QWidget* parent = nullptr);

    QString path() const;
    void setPath(const QString& path);
    store::EntryObject::Kind kind() const;
    void setKind(store::EntryObject::Kind kind);
    // What the dialog says of the chosen file (its size, or why it cannot be
    // embedded).
    QString note() const;

    void browse();

private:
    void updateNote();

    QLineEdit* m_path;
    QPushButton* m_browse;
    QRadioButton* m_embed;
    QRadioButton* m_link;
    QLabel* m_note;
    QPushButton* m_ok;
};

} // namespace objects
