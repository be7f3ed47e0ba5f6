#include "objects/insertobject.h"

#include "ui/filedialog.h"
#include "ui/twips.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

namespace objects {

namespace {
QString& lastFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString fileDialogFolder()
{
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

QString fileDialogFilters()
{
    return QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.webp *.PNG *.JPG *.JPEG *.BMP "
                          "*.GIF *.TIF *.TIFF *.WEBP);;"
                          "Sounds (*.wav *.mp3 *.ogg *.oga *.flac *.m4a *.mid *.midi *.WAV *.MP3 *.OGG *.FLAC);;"
                          "Documents (*.pdf *.txt *.rtf *.odt *.doc *.docx *.html *.htm *.PDF *.TXT *.DOC);;"
                          "All files (*)");
}

QString chooseFile(QWidget* parent)
{
    const QString chosen =
        ui::chooseOpenFile(parent, QStringLiteral("Insert Object"), fileDialogFolder(), fileDialogFilters());
    if (!chosen.isEmpty())
        lastFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}

InsertObject::InsertObject(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InsertObject"));
    setWindowTitle(QStringLiteral("Insert Object"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ui::twipsSize(6600, 2880));

    auto* label = new QLabel(QStringLiteral("&File:"), this);
    label->setGeometry(ui::twipsRect(240, 240, 720, 315));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("FileName"));
    m_path->setGeometry(ui::twipsRect(960, 240, 4080, 315));
    label->setBuddy(m_path);
    m_browse = new QPushButton(QStringLiteral("&Browse..."), this);
    m_browse->setObjectName(QStringLiteral("Browse"));
    m_browse->setGeometry(ui::twipsRect(5160, 210, 1215, 375));

    m_embed = new QRadioButton(QStringLiteral("&Embed (the file is kept with the entry)"), this);
    m_embed->setObjectName(QStringLiteral("Embed"));
    m_embed->setGeometry(ui::twipsRect(960, 720, 5400, 285));
    m_embed->setChecked(true);
    m_link = new QRadioButton(QStringLiteral("&Link to file (the entry remembers where the file is)"), this);
    m_link->setObjectName(QStringLiteral("Link"));
    m_link->setGeometry(ui::twipsRect(960, 1050, 5400, 285));

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("Note"));
    m_note->setGeometry(ui::twipsRect(960, 1410, 5400, 600));
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setGeometry(ui::twipsRect(3840, 2280, 1215, 375));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setGeometry(ui::twipsRect(5160, 2280, 1215, 375));

    connect(m_browse, &QPushButton::clicked, this, &InsertObject::browse);
    connect(m_path, &QLineEdit::textChanged, this, &InsertObject::updateNote);
    connect(m_embed, &QRadioButton::toggled, this, &InsertObject::updateNote);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    updateNote();
}

QString InsertObject::path() const { return m_path->text().trimmed(); }
void InsertObject::setPath(const QString& path) { m_path->setText(path); }

store::EntryObject::Kind InsertObject::kind() const
{
    return m_link->isChecked() ? store::EntryObject::Kind::Linked : store::EntryObject::Kind::Embedded;
}

void InsertObject::setKind(store::EntryObject::Kind kind)
{
    (kind == store::EntryObject::Kind::Linked ? m_link : m_embed)->setChecked(true);
}

QString InsertObject::note() const { return m_note->text(); }

void InsertObject::browse()
{
    const QString chosen = chooseFile(this);
    if (!chosen.isEmpty())
        m_path->setText(chosen);
}

void InsertObject::updateNote()
{
    m_ok->setEnabled(!path().isEmpty());
    const QFileInfo info(path());
    QString note;
    if (path().isEmpty())
        note = QStringLiteral("Choose the file of a picture, a sound or any other document.");
    else if (info.isDir())
        note = QStringLiteral("That is a folder, not a file.");
    else if (!info.isFile())
        note = QStringLiteral("There is no such file.");
    else if (kind() == store::EntryObject::Kind::Embedded && info.size() > store::kMaxEmbeddedBytes)
        note = QStringLiteral("This file is %1; an embedded object can be at most %2. Choose \"Link to file\" instead.")
                   .arg(store::sizeText(info.size()), store::sizeText(store::kMaxEmbeddedBytes));
    else
        note = QStringLiteral("%1, %2.").arg(info.fileName(), store::sizeText(info.size()));
    m_note->setText(note);
}

} // namespace objects
