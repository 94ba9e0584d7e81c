/*
 * Default voice behaviour: noteOn just records the note for getNote, so an override must record it
 * too or call this one.
 */
#include "core/ToneBase.h"

namespace vn
{
ToneBase::ToneBase (AudioNode* parentNode) : AudioNode (parentNode) {}

ToneBase::~ToneBase() = default;

void ToneBase::noteOn (int newNote, int, bool, int)
{
    note = newNote;
}

void ToneBase::noteOff (int, int) {}

void ToneBase::allNotesOff() {}

void ToneBase::fadeOut() {}

int ToneBase::getNote()
{
    return note;
}
} // namespace vn
