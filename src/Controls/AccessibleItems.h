#pragma once

class QAccessibleEvent;

namespace kv {

// Puts our own accessibility interface over every Qt Quick item, so that a
// screen reader hears what each control draws where Qt Quick's own leaves
// it out: a control that declares `accessibleRole` has that role, a
// disabled control is disabled, a slider gives its range and a rounded
// value, a scroll bar how far it has scrolled, a read-only text is not
// editable, a row that opens (it declares `accessibleExpandable` and
// `accessibleExpanded`) says whether it is open, a list's current row is
// selected, a picker's marked entry is checked, and a sheet's dialog says
// its `title`. Everything else is Qt Quick's own answer. Screen readers
// hear only the events that reachesReaders() lets through. Call once per
// process; calling again does nothing.
void installAccessibleItems();

// Whether a screen reader is told of `event`. Qt Quick counts an item
// without a parent as shown: an item made before it is placed (a delegate,
// a menu's entry), and every item hidden only through an ancestor as a
// screen, a sheet's view or a list's rows are taken apart, says it shows.
// Only an item shown in its window, through every item around it, does.
// Nor does a nameless holder that the focus passes through on its way to a
// control: where the focus comes to rest is what a reader hears.
bool reachesReaders(const QAccessibleEvent* event);

} // namespace kv
