#pragma once

#include <QDialog>

class QTimer;

namespace mainwindow {

// The splash: stands alone on the screen for four seconds, then goes.
class SplashWindow : public QDialog {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);
    QTimer* timer() const { return m_timer; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QTimer* m_timer;
    bool m_done = false;
};

} // namespace mainwindow
