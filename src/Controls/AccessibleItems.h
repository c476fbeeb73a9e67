#pragma once

namespace kv {

// Puts our own accessibility interface over every Qt Quick item, so that a
// screen reader hears what each control draws where Qt Quick's own leaves
// it out: a control that declares `accessibleRole` has that role, a
// disabled control is disabled, a slider gives its range and a rounded
// value, a scroll bar how far it has scrolled, a read-only text is not
// editable, a row that opens (it declares `accessibleExpandable` and
// `accessibleExpanded`) says whether it is open, a list's current row is
// selected, a picker's marked entry is checked, and a sheet's dialog says
// its `title`. Everything else is Qt Quick's own answer. Call once per
// process; calling again does nothing.
void installAccessibleItems();

} // namespace kv
