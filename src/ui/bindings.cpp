#include "ui/bindings.h"

#include "ui/textboxes.h"

#include <QLineEdit>
#include <QLocale>

namespace ui {

TextBinding::TextBinding(Getter get, Setter set, ValueKind kind)
    : m_get(std::move(get)), m_set(std::move(set)), m_kind(kind)
{}

std::unique_ptr<TextBinding> TextBinding::forLineEdit(QLineEdit* box, ValueKind kind)
{
    QPointer<QLineEdit> p(box);
    return std::make_unique<TextBinding>([p] { return p ? boxText(p) : QString(); },
                                         [p](const QString& t) {
                                             if (p)
                                                 showWhole(p, t);
                                         },
                                         kind);
}

void TextBinding::load(const QVariant& value)
{
    m_loaded = textOf(value, m_kind);
    m_set(m_loaded);
    m_shown = m_get();
    m_hasPut = false;
    m_put.clear();
    m_putShown.clear();
}

void TextBinding::put(const QString& text)
{
    m_set(text);
    m_put = text;
    m_putShown = m_get();
    m_hasPut = true;
}

QString TextBinding::text() const
{
    const QString now = m_get();
    if (m_hasPut && now == m_putShown)
        return m_put;
    if (now == m_shown)
        return m_loaded;
    // An edit: the line ends follow the text's own.
    const QString& before = m_hasPut ? m_put : m_loaded;
    if (before.contains(QLatin1String("\r\n")) && now.contains(u'\n')) {
        QString t = now;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(u'\n', QLatin1String("\r\n"));
        return t;
    }
    return now;
}

bool TextBinding::isDirty() const { return text() != m_loaded; }

QVariant TextBinding::value() const
{
    const QString t = text();
    if (t.isEmpty())
        return m_kind == ValueKind::Text ? QVariant(QString::fromLatin1("")) : QVariant();
    if (m_kind == ValueKind::Text)
        return t;
    // What the user types is a number; a value put in or kept as it came may
    // have decimals or be a text, and is saved as such.
    bool ok = false;
    if (m_kind == ValueKind::WholeNumber) {
        const qlonglong v = t.trimmed().toLongLong(&ok);
        if (ok)
            return QVariant(v);
    }
    const double d = t.trimmed().toDouble(&ok);
    if (ok)
        return QVariant(d);
    // A half-typed number ("-") is no number; a text pasted in stays a text.
    return m_hasPut && t == m_put ? QVariant(t) : QVariant();
}

void TextBinding::markClean()
{
    m_loaded = text();
    m_shown = m_get();
    m_hasPut = false;
    m_put.clear();
    m_putShown.clear();
}

} // namespace ui
