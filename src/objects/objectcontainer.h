#pragma once
// The object container of the object window: it holds the stored form of one
// object, shows a picture scaled to its size (or an icon with the file's name
// and size for anything else) and opens the object on a double-click.

#include "store/objectformat.h"
#include "store/recordset.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <functional>

namespace objects {

class ObjectContainer : public QFrame {
    Q_OBJECT
public:
    explicit ObjectContainer(QWidget* parent = nullptr);

    // The stored form, as the field holds it. A stored value that cannot be
    // read is kept as it is, so that nothing is lost unless the user adds or
    // deletes an object, but nothing is shown.
    const QByteArray& stored() const { return m_stored; }
    void setStored(const QByteArray& bytes);

    // Fails (and keeps what is held) when the object breaks a limit.
    store::Result<QByteArray> setObject(const store::EntryObject& object);
    void clear();

    const std::optional<store::EntryObject>& object() const { return m_object; }
    bool isEmpty() const { return !m_object; }
    // Why the stored value could not be read; empty when it could.
    const QString& damage() const { return m_damage; }
    // True when a picture is shown.
    bool showsPicture() const { return !m_image.isNull(); }
    // The picture shown, upright, read at most at the screen's size; null
    // when none is (also for a picture past the limit of objects::readPicture).
    const QImage& picture() const { return m_image; }

    // Opens the object in the program the desktop chooses for it: an
    // embedded object through a private temporary copy, a linked one in
    // place. False (after telling the user) when it cannot be opened.
    bool openObject();

    using Opener = std::function<bool(const QUrl&)>;
    // Tests put a recorder here so that nothing is really opened. Returns
    // the previous one.
    static Opener setOpener(Opener opener);

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void showObject();

    QByteArray m_stored;
    std::optional<store::EntryObject> m_object;
    QString m_damage;
    QImage m_image;
    QPixmap m_scaled;
};

// Binds the container to the field OLE_Picture: saved only when what it holds
// differs from what was loaded, and an empty container stores no object.
class ObjectBinding : public store::FieldBinding {
public:
    explicit ObjectBinding(ObjectContainer* container) : m_container(container) {}
    void load(const QVariant& value) override;
    bool isDirty() const override;
    QVariant value() const override;
    void markClean() override;

private:
    QPointer<ObjectContainer> m_container;
    QByteArray m_loaded;
};

} // namespace objects
