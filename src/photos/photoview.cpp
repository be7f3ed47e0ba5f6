/*
 * Shows one photo, scaled and panned, inside a widget. The photo arrives as its full size plus a
 * reader callback; ensureDetail asks the reader only for as many pixels as the zoom and the screen
 * need, and paintEvent stretches them to the full size. m_zoom of 0 means fitted to the widget and
 * any positive value is a fixed scale. m_centre is the photo point, in full-size pixels, shown at
 * the middle of the picture area, and clampCentre keeps it inside the photo. The wheel, keys and
 * dragging change zoom and centre, which are announced through zoomChanged and centreChanged so
 * that another view can follow.
 */
#include "photos/photoview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace photos {

namespace {

// Each zoom step multiplies or divides by 1.25; 8 is the largest fixed zoom.
constexpr double kStep = 1.25;
constexpr double kMostZoom = 8.0;

} // namespace

PhotoView::PhotoView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAutoFillBackground(true);
}

// Replaces the photo and resets to a fitted zoom at the photo's middle. With a reader, the first
// image is read at once, so an unreadable photo shows its message on the first paint.
void PhotoView::setPhoto(const QSize& shownSize, Reader reader, const QString& caption)
{
    m_size = shownSize;
    m_reader = std::move(reader);
    m_caption = caption;
    m_image = QImage();
    m_zoom = 0;
    m_centre = QPointF(m_size.width() / 2.0, m_size.height() / 2.0);
    if (m_reader)
        ensureDetail();
    update();
}

void PhotoView::clear(const QString& placeholder)
{
    // Leaves m_reader empty, which paintEvent takes as the sign to draw the placeholder.
    setPhoto({}, {}, {});
    m_placeholder = placeholder;
    update();
}

void PhotoView::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QRectF PhotoView::pictureArea() const
{
    // A caption line, when there is one, takes a font height plus 6 pixels below the picture; a 4
    // pixel margin goes round the area.
    const int captionHeight = m_caption.isEmpty() ? 0 : fontMetrics().height() + 6;
    return QRectF(rect()).adjusted(4, 4, -4, -4 - captionHeight);
}

// The scale at which the whole photo fits is the smaller of the two axis ratios, floored at 1e-4,
// or 1 with no size. Example: an 800x600 area and a 4000x2000 photo give min(0.2, 0.3) = 0.2.
double PhotoView::fittedZoom() const
{
    if (m_size.isEmpty())
        return 1;
    const QRectF area = pictureArea();
    return std::max(1e-4, std::min(area.width() / m_size.width(), area.height() / m_size.height()));
}

double PhotoView::shownZoom() const { return m_zoom > 0 ? m_zoom : fittedZoom(); }

void PhotoView::setZoom(double zoom)
{
    // A positive zoom is held between the smaller of the fitted zoom and 0.05, and 8; a zoom of 0
    // is passed through unclamped.
    if (zoom > 0)
        zoom = std::clamp(zoom, std::min(fittedZoom(), 0.05), kMostZoom);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    clampCentre();
    ensureDetail();
    update();
    emit zoomChanged(m_zoom);
}

void PhotoView::zoomIn() { setZoom(shownZoom() * kStep); }

void PhotoView::zoomOut()
{
    // Example: fitted at 0.2 and shown at 0.24, the next step is 0.192, which is at or below 0.2,
    // so the view goes back to 0.
    const double next = shownZoom() / kStep;
    // Back at the fitted size the view follows the window again.
    setZoom(next <= fittedZoom() * 1.0001 ? 0 : next);
}

void PhotoView::setCentre(QPointF centre)
{
    m_centre = centre;
    clampCentre();
    update();
}

// On each axis the visible span is the area length divided by the zoom. A photo shorter than that
// span is centred; otherwise the centre stays half a span from both ends. Example: a photo 2000
// wide in a 500 wide area at zoom 0.5 shows 1000, so the centre stays within 500 to 1500.
void PhotoView::clampCentre()
{
    const QRectF area = pictureArea();
    const double z = shownZoom();
    const auto clampAxis = [](double c, double length, double view) {
        if (length <= view)
            return length / 2;
        return std::clamp(c, view / 2, length - view / 2);
    };
    m_centre.setX(clampAxis(m_centre.x(), m_size.width(), area.width() / z));
    m_centre.setY(clampAxis(m_centre.y(), m_size.height(), area.height() / z));
}

void PhotoView::ensureDetail()
{
    if (!m_reader || m_size.isEmpty())
        return;
    // The device pixel ratio is included, so a high-density screen reads more pixels.
    const double scale = shownZoom() * devicePixelRatioF();
    // What the screen shows of the photo's pixels, never more than it has.
    const QSize needed = QSize(int(std::ceil(m_size.width() * scale)), int(std::ceil(m_size.height() * scale)))
                             .boundedTo(m_size)
                             .expandedTo(QSize(1, 1));
    // Enough and not far more: a view made smaller, or zoomed out, lets go
    // of the pixels it no longer shows.
    const bool enough = m_image.width() >= needed.width() * 0.95 && m_image.height() >= needed.height() * 0.95;
    const bool farMore = m_image.width() > needed.width() * 2 && m_image.height() > needed.height() * 2;
    if (!m_image.isNull() && enough && !farMore)
        return;
    // A little more than needed, so that each step of the zoom does not read
    // the file again.
    const QSize asked = QSize(int(needed.width() * 1.2), int(needed.height() * 1.2)).boundedTo(m_size);
    // The old image is released before the new read.
    m_image = QImage();
    m_image = m_reader(asked);
}

void PhotoView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QRectF area = pictureArea();
    if (!m_reader) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, m_placeholder);
    } else if (m_image.isNull()) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("This photo cannot be read."));
    } else {
        const double z = shownZoom();
        const QSizeF shown(m_size.width() * z, m_size.height() * z);
        // m_centre times the zoom falls on the area's centre, which places the image's top-left
        // that far up and to the left of the centre.
        const QPointF topLeft = area.center() - m_centre * z;
        p.save();
        p.setClipRect(area);
        // Smoothing is used only below 2x, so enlarged pixels show as sharp squares.
        p.setRenderHint(QPainter::SmoothPixmapTransform, z < 2);
        p.drawImage(QRectF(topLeft, shown), m_image);
        p.restore();
    }
    if (!m_caption.isEmpty()) {
        p.setPen(palette().color(QPalette::Text));
        const QRectF line(4, area.bottom() + 2, width() - 8, height() - area.bottom() - 4);
        p.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                   fontMetrics().elidedText(m_caption, Qt::ElideRight, int(line.width())));
    }
    // A thick frame marks the selected photo; a thin one marks focus alone.
    if (m_selected || hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight), m_selected ? 3 : 1);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
}

void PhotoView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    clampCentre();
    ensureDetail();
}

void PhotoView::wheelEvent(QWheelEvent* e)
{
    if (!m_reader || e->angleDelta().y() == 0) {
        e->ignore();
        return;
    }
    // The point under the pointer stays under it.
    const QRectF area = pictureArea();
    const double before = shownZoom();
    // at is the photo point under the pointer before zooming, and the centre is then moved so the
    // same point stays under it. Example: with the pointer 100 pixels right of centre and the zoom
    // going from 0.5 to 0.625, at is centre+200 and the new centre is at-160, that is centre+40.
    const QPointF at = m_centre + (e->position() - area.center()) / before;
    if (e->angleDelta().y() > 0)
        zoomIn();
    else
        zoomOut();
    const double after = shownZoom();
    setCentre(at - (e->position() - area.center()) / after);
    emit centreChanged(m_centre);
    e->accept();
}

void PhotoView::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    // Plus and Equal both zoom in, so the key works without Shift; 0 calls fit.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        break;
    case Qt::Key_Minus:
        zoomOut();
        break;
    case Qt::Key_0:
        fit();
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

void PhotoView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // A left press starts a drag and emits clicked at once, so dragging a view also selects
        // its photo.
        m_dragFrom = e->position().toPoint();
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
        emit clicked();
    }
    QWidget::mousePressEvent(e);
}

void PhotoView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dragging)
        return;
    const QPoint now = e->position().toPoint();
    // The centre moves against the drag, by the screen distance divided by the zoom, in photo
    // pixels.
    setCentre(m_centre - QPointF(now - m_dragFrom) / shownZoom());
    m_dragFrom = now;
    emit centreChanged(m_centre);
}

void PhotoView::mouseReleaseEvent(QMouseEvent* e)
{
    m_dragging = false;
    unsetCursor();
    QWidget::mouseReleaseEvent(e);
}

void PhotoView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The first press of a double click has already emitted clicked, so a double click selects the
    // photo and then emits doubleClicked.
    if (e->button() == Qt::LeftButton)
        emit doubleClicked();
}

} // namespace photos
