#pragma once
// Ties a box to a field of a record set: the box shows the field of the
// current row and its text is written back only when the user changed it.
//
// A box may show a text otherwise than it is stored (a multi-line box shows
// "\r\n" as a plain line break, a decimal box two decimals): the binding keeps
// the stored text, and the text the program put in, beside what the box
// showed of them, so that a value nobody edited is saved and copied byte for
// byte as it came.

#include "store/recordset.h"
#include "store/valuetext.h"

#include <QPointer>
#include <functional>

class QLineEdit;

namespace ui {

using store::ValueKind;

class TextBinding : public store::FieldBinding {
public:
    using Getter = std::function<QString()>;
    using Setter = std::function<void(const QString&)>;
    TextBinding(Getter get, Setter set, ValueKind kind = ValueKind::Text);

    static std::unique_ptr<TextBinding> forLineEdit(QLineEdit* box, ValueKind kind = ValueKind::Text);
    template <class Box> static std::unique_ptr<TextBinding> forBox(Box* box)
    {
        QPointer<Box> p(box);
        return std::make_unique<TextBinding>([p] { return p ? p->text() : QString(); },
                                             [p](const QString& t) {
                                                 if (p)
                                                     p->setText(t);
                                             });
    }

    // Puts a text into the box as if the user had typed it (a pick-list
    // value, a date, a pasted value); saved with the entry.
    void put(const QString& text);
    // The box's value as text: exactly what was loaded or put while the box
    // shows it unchanged, else what the user made of it.
    QString text() const;

    void load(const QVariant& value) override;
    bool isDirty() const override;
    QVariant value() const override;
    void markClean() override;

    static QString textOf(const QVariant& value, ValueKind kind) { return store::shownText(value, kind); }

private:
    Getter m_get;
    Setter m_set;
    ValueKind m_kind;
    QString m_loaded; // the stored value as text
    QString m_shown;  // what the box showed of it
    QString m_put;    // the last text the program put in since
    QString m_putShown;
    bool m_hasPut = false;
};

} // namespace ui
