// The class library's password dialog ("Enter password"): modal, a masked edit, OK and Cancel.
#pragma once

#include <string>

// Shows the dialog owned by the active window; true with the entered text on OK, false on
// Cancel. The edit's text is overwritten before the dialog goes; the caller wipes `password`
// once it has handed it on.
bool ShowPasswordDialog(std::string& password);
