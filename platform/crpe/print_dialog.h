// The print dialog: the printer, pages, copies and the printer's own options chosen for the
// component's next print.
#pragma once

class TCrpe;

namespace crpe {

// Asks the user; false when the dialog was cancelled. The choice lands in the owner's printer
// and print options.
bool promptPrinter(TCrpe *owner);

} // namespace crpe
