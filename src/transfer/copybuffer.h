#pragma once
// Copy and paste of entry sections as plain functions over the buffer, with
// the boxes reached through two small functions, so that they run without a
// window.

#include "transfer/copyslots.h"

#include <QString>
#include <array>
#include <functional>

namespace transfer {

using CopyBuffer = std::array<QString, 31>; // slot 1 is [0]

// The run's copy buffer: it lives from a copy to any later paste.
CopyBuffer& copyBuffer();
// Empty again, as at a fresh start; tests use it between cases.
void clearCopyBuffer();
// A box of the entry, reached by its field of ferlo.
using ReadBox = std::function<QString(const QString& field)>;
using WriteBox = std::function<void(const QString& field, const QString& text)>;

struct Sections {
    bool details = false;
    bool infoNotes = false;
    bool any() const { return details || infoNotes; }
    bool has(CopySection s) const
    {
        return s == CopySection::Marker || (s == CopySection::Details && details) ||
               (s == CopySection::InfoNotes && infoNotes);
    }
};

// The buffer counts as empty while the marker slot is empty.
bool bufferEmpty(const CopyBuffer& buffer);

// The marker and the slots of the chosen sections take the boxes' texts;
// the other slots keep what an earlier copy left in them.
void copySections(CopyBuffer& buffer, Sections sections, const ReadBox& read);

// The marker and the slots of the chosen sections are written into their
// boxes, empty texts included, in slot order. Afterwards the sortable twin of
// each pasted date is worked out from the pasted display text, so that
// searches and reports see the date that the entry shows.
void pasteSections(const CopyBuffer& buffer, Sections sections, const WriteBox& write);

} // namespace transfer
