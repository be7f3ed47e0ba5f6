#pragma once
// One photo on the screen: fitted to the view at first, zoomed by the wheel
// or the keys + and -, moved by dragging. The picture is read reduced to what
// the view shows at its zoom, and read again larger only when the zoom needs
// it, so that a large photograph never sits whole in memory for a small
// window.

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>

namespace photos {

class PhotoView : public QWidget {
    Q_OBJECT
public:
    // Reads the picture fitted into a size, as the view needs it: the photo
    // upright, turned as stored. A null image when it cannot be read.
    using Reader = std::function<QImage(const QSize& fit)>;

    explicit PhotoView(QWidget* parent = nullptr);

    // The photo shown: its size as shown (upright, turned), a reader, and
    // a caption drawn below it. An empty reader shows the placeholder text.
    void setPhoto(const QSize& shownSize, Reader reader, const QString& caption);
    void clear(const QString& placeholder);
    bool hasPhoto() const { return bool(m_reader); }

    // The zoom: 0 fits the photo into the view; otherwise screen pixels per
    // photo pixel.
    double zoom() const { return m_zoom; }
    // The zoom in effect (the fitted one when zoom() is 0), and the one that
    // fits the photo into the view.
    double shownZoom() const;
    double fittedZoom() const;
    // The photo as shown, in its own pixels.
    QSize photoSize() const { return m_size; }
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void fit() { setZoom(0); }
    // The point of the photo (in its pixels, as shown) at the view's centre.
    QPointF centre() const { return m_centre; }
    void setCentre(QPointF centre);

    // The picture held now, as read (tests: it is never larger than needed).
    const QImage& held() const { return m_image; }

    void setSelected(bool selected);

signals:
    void zoomChanged(double zoom);
    void centreChanged(QPointF centre);
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QRectF pictureArea() const;
    // Reads the picture again when the one held is too small for the zoom.
    void ensureDetail();
    void clampCentre();

    QSize m_size; // the photo as shown, in its own pixels
    Reader m_reader;
    QString m_caption;
    QString m_placeholder;
    QImage m_image;
    double m_zoom = 0;
    QPointF m_centre;
    QPoint m_dragFrom;
    bool m_dragging = false;
    bool m_selected = false;
};

} // namespace photos
