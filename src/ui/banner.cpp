/*
 * Paints the label's pixmap scaled to the widget's height and tiled across its width, keeping the
 * scaled copy until a resize or a different pixmap.
 */
#include "ui/banner.h"

#include <QPainter>

namespace ui {

void Banner::resizeEvent(QResizeEvent* e)
{
    // Emptied so that the next paint rescales to the new height.
    m_scaled = QPixmap();
    QLabel::resizeEvent(e);
}

void Banner::paintEvent(QPaintEvent*)
{
    const QPixmap picture = pixmap();
    if (picture.isNull() || height() <= 0)
        return;
    // A different pixmap has a different cache key, so it is rescaled even without a resize.
    if (m_scaled.isNull() || m_scaledFrom != picture.cacheKey()) {
        m_scaled = picture.scaledToHeight(height(), Qt::SmoothTransformation);
        m_scaledFrom = picture.cacheKey();
    }
    if (m_scaled.isNull() || m_scaled.width() <= 0)
        return;
    QPainter p(this);
    p.drawTiledPixmap(rect(), m_scaled);
}

} // namespace ui
