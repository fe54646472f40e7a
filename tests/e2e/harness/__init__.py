"""The end-to-end harness, in one module for each thing it drives: `wine` the private Xvfb, the
Wine prefix and the screen; `driver` the Win32 driver program (driver.cpp) and the Windows numbers
sent through it; `viewer` one brackwen.exe session and what it must show; `oracle` the native
converter, whose output says what each file must show. `checks` holds the failures and waits."""
