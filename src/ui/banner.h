#pragma once
// The banner picture across the top of a window. However the window is
// sized, the picture keeps its proportions: it is scaled to the banner's
// height and repeated across its width, never squeezed.

#include <QLabel>

namespace ui {

class Banner : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QPixmap m_scaled; // the picture at the banner's height
    qint64 m_scaledFrom = 0;
};

} // namespace ui
