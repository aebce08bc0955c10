#pragma once
// tarnwick ends cleanly on SIGTERM and SIGINT (a logout, Ctrl+C in a terminal): the tool run
// under way, if any, is ended (terminate, then kill) and no further run starts, open dialogs are
// cancelled and the application's event loops are left, so main can close the main window as
// usual.

class ToolRuns;

// Installs the handlers; the work is done on the GUI thread, not inside the signal handler.
// `runs` are the main window's tool runs, which a signal stops. Call once, after the
// QApplication and the main window exist.
void end_cleanly_on_termination_signals(ToolRuns* runs);
