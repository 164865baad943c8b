/*
 * Posts button clicks and shows a form modally on the calling thread while a second thread drives
 * it; both ways out of the modal loop join that thread.
 */
#include "FormsDriver.h"

#include <thread>

namespace formstest {

void Click(HWND button)
{
    ::PostMessageW(::GetParent(button), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
}

int ShowModalDriven(qex::TForm& form, const std::function<void(HWND form)>& drive)
{
    const HWND wnd = form.Handle();
    std::thread helper([&] {
        if (WaitFor([&] { return ::IsWindowVisible(wnd) != FALSE; })) drive(wnd);
        // Whatever the driver left: the form must not stay open.
        if (!WaitFor([&] { return !::IsWindowVisible(wnd); }, 2000)) ::PostMessageW(wnd, WM_CLOSE, 0, 0);
    });
    int result = 0;
    try {
        result = form.ShowModal();
    } catch (...) {
        // Destroying a thread that is still joinable would terminate the program.
        helper.join();
        throw;
    }
    helper.join();
    return result;
}

}  // namespace formstest
