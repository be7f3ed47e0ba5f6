#pragma once
// What kind of box shows a field; ui::makeFieldBox makes each kind.

namespace ui {

enum class BoxKind {
    SingleLine,  // a line of text, held to the field's width
    MultiLine,   // several lines, held to the field's width
    WholeNumber, // digits and a sign
    Money,       // an amount with two decimals
    DateDisplay, // the date as the calendar writes it; typed only there
    ReadOnly,    // shown, never typed
    Hidden,      // kept with the entry, never shown
    Flag,        // a hidden Yes / No text that a picture shows
};

} // namespace ui
