#pragma once
// The Edit menu's Cut, Copy, Paste and Delete: they act on whatever has the
// keyboard focus, as their keys do there. A table: its selection (the current
// cell when nothing else is selected) as text, each change as typed; a field
// or the notes: the field's own editing of its text.
namespace kalmeto::gui {

enum class EditCommand { Cut, Copy, Paste, Delete };

void EditFocusedWidget(EditCommand command);

}  // namespace kalmeto::gui
