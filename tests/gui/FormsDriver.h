// Helpers of the forms layer's GUI tests: a form shown modally on the test thread while a helper
// thread drives it with real window messages (the shared GUI driver finds and reads the windows).
#pragma once

#include <windows.h>

#include <functional>

#include "Forms.h"
#include "GuiDriver.h"

namespace formstest {

using namespace qextest;

// What a click on a push button tells its parent, posted like the button posts it.
void Click(HWND button);

// Shows Form modally on this thread while Drive runs on a helper thread, which is given the
// form's window once it is visible. When Drive returns and the form is still shown, the form is
// closed with WM_CLOSE, so that a failed expectation never hangs the test.
int ShowModalDriven(qex::TForm& form, const std::function<void(HWND form)>& drive);

}  // namespace formstest
