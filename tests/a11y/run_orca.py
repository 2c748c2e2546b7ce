#!/usr/bin/python3
# Starts Orca as /usr/bin/orca does, with its preferences folder and a debug log, but without
# its one-copy rule: that finds other copies by process name across the user's whole session
# and will not start beside them (or, with --replace, kills them), so a test would stop the
# player's own screen reader, or fail beside another run of itself. Here each copy has a private
# bus and display of its own. Usage: run_orca.py PREFS_DIR DEBUG_FILE
import sys

from orca import debug

prefs, log = sys.argv[1:3]
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(log, "w")

from orca import orca  # noqa: E402  (after the log is set, as Orca's own launcher does)

manager = orca.getSettingsManager()
manager.activate(prefs, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
