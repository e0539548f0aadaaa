// The settings editor: a full-screen menu over the settings record.
//
// The record is loaded (or defaulted), the menu is drawn, one item is chosen
// by number and its new value typed, and the menu is drawn again until 0 is
// chosen; then the record is saved to "QZVALUE.DAT" in the current
// directory. The save is the only write: until then the file on disk is
// left exactly as it was. A typo costs no edit: a selection that is not a
// whole number is answered as one beyond the items (three bells), and a
// weight that is not a number or too large for the six-byte format by three
// bells after its line, the weight unchanged; the menu then comes again.

#ifndef WEALTH_EDITOR_SETTINGS_EDITOR_H_
#define WEALTH_EDITOR_SETTINGS_EDITOR_H_

#include <string_view>

#include "editor/screen.h"
#include "shared/value_settings.h"

namespace wealth {

// How the menu ended.
enum class MenuEnd {
  kSave,         // 0 was chosen
  kInterrupted,  // Ctrl-C
  kNoMoreKeys,   // the keyboard is gone
};

// Item 1 as the menu sets it from the text typed: the first 80 characters,
// a backslash appended when the text is empty or does not end in one, and
// what is then beyond 80 characters dropped.
void SetTypedDirectory(ValueSettings* settings, std::string_view typed);

// The record of "QZVALUE.DAT" when it can be opened for reading and
// writing, otherwise the defaults. A file shorter than the record stops the
// program with code 100.
ValueSettings LoadSettingsOrDefaults();

// Runs the menu cycles on `changes->record` until the operator chooses 0 or
// the input ends, marking in `changes->set` every item given a value (a
// typo answered with the bells gives none). Saves nothing. At the redraw
// key the screen is drawn again as it was, the line being typed included,
// and the edit goes on.
MenuEnd RunMenu(Screen* screen, SettingsChanges* changes);

// Load, menu, save; returns the exit status: 0 after the save, 255 when the
// menu ended otherwise (nothing is saved then). The save applies the items
// set onto the file as it is then (value_settings.h), so that a value saved
// meanwhile by another program into another item stays.
int RunSettingsEditor(Screen* screen);

}  // namespace wealth

#endif  // WEALTH_EDITOR_SETTINGS_EDITOR_H_
