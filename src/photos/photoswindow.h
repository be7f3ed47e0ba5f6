#pragma once
// The window "Photos": the photos of the main window's entry. Obverse and
// reverse large side by side, the edge and the further photos with their
// captions in a strip below; a photo alone, zoomed and moved, or two of them
// side by side at the same zoom. Photos come from files (the file dialog or
// a drop from a file manager) and the clipboard; each can be given a side
// or a caption, moved among the further ones, turned, removed, and saved
// back to a file as it came. Not modal; it follows the main window's entry
// and keeps its size and place for the next time.

#include "objects/photostore.h"

#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMimeData;
class QStackedWidget;
class QToolButton;

namespace ui {
class EntryHost;
}

namespace photos {

class PhotoView;

class PhotosWindow : public QWidget {
    Q_OBJECT
public:
    // Throws StoreError when the collection is not open or its photos table
    // cannot be made.
    explicit PhotosWindow(ui::EntryHost& host, QWidget* parent = nullptr);
    ~PhotosWindow() override;

    // The entry shown (the main window's current one), if any.
    std::optional<qint64> entry() const { return m_entry; }
    const QList<objects::Photo>& photos() const { return m_photos; }
    // The photo the commands work on.
    std::optional<objects::Photo> current() const;
    void selectPhoto(qint64 photoId);
    // A photo alone (or, comparing, beside another), or the overview.
    void showAlone(qint64 photoId);
    void showOverview();
    bool showingAlone() const;
    bool editable() const { return m_editable; }

    // The commands, as the buttons call them. Each tells the user why it
    // could not be done.
    void addFromDialog();
    // Adds files or bytes; returns how many photos were added.
    int addFiles(const QStringList& paths);
    int addBytes(const QByteArray& bytes);
    int addFromMime(const QMimeData* mime);
    void paste();
    void removeCurrent();
    void rotateCurrent(int quarterTurns);
    void moveCurrent(int by);
    void setCurrentSide(objects::PhotoSide side);
    void setCurrentCaption(const QString& caption);
    void saveCurrent();
    void setComparing(bool on);

    PhotoView* leftView() const { return m_left; }
    PhotoView* rightView() const { return m_right; }
    PhotoView* singleView() const { return m_single; }
    PhotoView* compareView() const { return m_compare; }
    QListWidget* strip() const { return m_strip; }
    objects::PhotoStore& store() { return *m_store; }

    // Reads the main window's entry again (its photos may have changed).
    void reload();

signals:
    // The entry's photos changed (added, removed, turned, given a side).
    void photosChanged(qint64 entry);

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildControls();
    void fill();
    void showPhotoIn(PhotoView* view, const objects::Photo* photo, const QString& placeholder);
    void updateControls();
    template <class F> bool change(F&& f);
    objects::PhotoSide sideForNew() const;
    const objects::Photo* find(qint64 id) const;
    void saveSettings() const;
    bool restoreSettings();

    ui::EntryHost& m_host;
    std::unique_ptr<objects::PhotoStore> m_store;
    std::optional<qint64> m_entry;
    QList<objects::Photo> m_photos;
    std::optional<qint64> m_current;
    std::optional<qint64> m_alone;
    std::optional<qint64> m_compared;
    bool m_editable = false;
    bool m_filling = false;

    QStackedWidget* m_pages = nullptr;
    PhotoView* m_left = nullptr;
    PhotoView* m_right = nullptr;
    PhotoView* m_single = nullptr;
    PhotoView* m_compare = nullptr;
    QListWidget* m_strip = nullptr;
    QLabel* m_entryLine = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_remove = nullptr;
    QToolButton* m_rotateLeft = nullptr;
    QToolButton* m_rotateRight = nullptr;
    QToolButton* m_moveLeft = nullptr;
    QToolButton* m_moveRight = nullptr;
    QToolButton* m_save = nullptr;
    QToolButton* m_compareButton = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QToolButton* m_fit = nullptr;
    QToolButton* m_back = nullptr;
    QComboBox* m_side = nullptr;
    QLineEdit* m_caption = nullptr;
};

// Opens the Photos window of the host beside it, or brings it forward.
PhotosWindow* openPhotos(ui::EntryHost& host);

} // namespace photos
