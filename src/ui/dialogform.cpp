#include "ui/dialogform.h"

#include "store/fields.h"
#include "store/texts.h"
#include "ui/twips.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {
// What a condition's text box takes.
constexpr int kConditionTextLength = 30;
} // namespace

QWidget* formBelowMenuBar(QDialog* dialog, QMenuBar* bar, const QSize& size)
{
    auto* form = new QWidget(dialog);
    form->setFixedSize(size);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(bar);
    layout->addWidget(form);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return form;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    pal.setColor(QPalette::ButtonText, colour);
    widget->setPalette(pal);
}

void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

QLabel* placedLabel(QWidget* parent, const char* name, const QString& text, const QRect& place, const QColor& colour)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(place);
    if (colour.isValid())
        setTextColour(l, colour);
    return l;
}

QComboBox* placedComboBox(QWidget* parent, const char* name, const QRect& place, int visibleItems)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(place);
    box->setMaxVisibleItems(visibleItems);
    return box;
}

QPushButton* placedButton(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    return button;
}

ConditionRow conditionRow(QWidget* form, const char* fieldBox, const char* opBox, const char* textBox, int top,
                          int visibleItems)
{
    ConditionRow row{};
    row.field = placedComboBox(form, fieldBox, twipsRect(120, top, 2100, 315), visibleItems);
    row.op = placedComboBox(form, opBox, twipsRect(2340, top, 900, 315), visibleItems);
    row.text = new QLineEdit(form);
    row.text->setObjectName(QString::fromLatin1(textBox));
    row.text->setGeometry(twipsRect(3360, top, 3120, 315));
    row.text->setMaxLength(kConditionTextLength);
    row.field->addItems(sortedNames(store::kConditionFields));
    row.op->addItems({QStringLiteral("Like"), QStringLiteral("=")});
    return row;
}

QStringList sortedNames(std::span<const std::string_view> names)
{
    QStringList out;
    for (std::string_view n : names)
        out << store::latin1(n);
    out.sort(Qt::CaseInsensitive);
    return out;
}

} // namespace ui
