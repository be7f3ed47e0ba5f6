#include "search/escapekey.h"

#include <QDialog>
#include <QKeyEvent>

namespace search {

namespace {

class EscapeFilter : public QObject {
public:
    explicit EscapeFilter(QDialog* dialog) : QObject(dialog), m_dialog(dialog) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_dialog->reject();
            return true;
        }
        return false;
    }

private:
    QDialog* m_dialog;
};

} // namespace

void cancelOnEscape(QDialog* dialog, QWidget* box) { box->installEventFilter(new EscapeFilter(dialog)); }

} // namespace search
