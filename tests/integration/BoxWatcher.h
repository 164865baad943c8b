// Finds the message box that this process shows, from a helper thread, reads it and closes it
// with a button, as a user would. Needs a display (the test script's Xvfb); without one Windows
// shows no box and the calls return at once.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GuiDriver.h"

namespace qextest {

struct SeenBox {
    bool found = false;
    std::string caption;
    std::string text;
    std::vector<int> buttons;  // control IDs of the box's push buttons
    bool hasIcon = false;
    HWND owner = nullptr;
};

class BoxWatcher {
public:
    // Watches for a top-level dialog of this process captioned Caption; when it is up, runs
    // WhileUp on the helper thread and then presses Button.
    BoxWatcher(std::string caption, int button, std::function<void()> whileUp = nullptr)
        : caption_(std::move(caption)), button_(button), whileUp_(std::move(whileUp)),
          thread_([this] { Watch(); })
    {
    }
    ~BoxWatcher() { Stop(); }
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    // Ends the watch (after the box was handled or the call showed none) and gives what was seen.
    const SeenBox& Stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return seen_;
    }

private:
    // Box texts as the process's ANSI code page gives them, as GetWindowTextA would.
    static std::wstring Wide(const std::string& text)
    {
        std::wstring wide(text.size(), L'\0');
        wide.resize(static_cast<size_t>(::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                                              &wide[0], static_cast<int>(wide.size()))));
        return wide;
    }
    static std::string Ansi(const std::wstring& text)
    {
        const int size = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                               nullptr, nullptr);
        std::string ansi(static_cast<size_t>(size), '\0');
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &ansi[0], size, nullptr, nullptr);
        return ansi;
    }

    static BOOL CALLBACK OnChild(HWND child, LPARAM param)
    {
        auto* seen = reinterpret_cast<SeenBox*>(param);
        char className[64] = {};
        ::GetClassNameA(child, className, sizeof className);
        const std::string kind = className;
        const LONG style = ::GetWindowLongA(child, GWL_STYLE);
        if (kind == "Button") {
            seen->buttons.push_back(::GetDlgCtrlID(child));
        } else if (kind == "Static") {
            if ((style & SS_TYPEMASK) == SS_ICON) {
                seen->hasIcon = true;
            } else {
                seen->text += Ansi(WindowText(child));
            }
        }
        return TRUE;
    }

    void Watch()
    {
        const std::wstring wideCaption = Wide(caption_);
        // Long enough for a cold display; a call that shows no box ends the watch through Stop.
        for (int round = 0; round < 1000 && !stop_; ++round) {
            if (HWND box = FindTopLevel(L"#32770", wideCaption.c_str())) {
                ::Sleep(50);  // let the box finish building its controls
                seen_.found = true;
                seen_.caption = caption_;
                seen_.owner = ::GetWindow(box, GW_OWNER);
                ::EnumChildWindows(box, OnChild, reinterpret_cast<LPARAM>(&seen_));
                if (whileUp_) whileUp_();
                ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED), 0);
                return;
            }
            ::Sleep(20);
        }
    }

    std::string caption_;
    int button_;
    std::function<void()> whileUp_;
    SeenBox seen_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace qextest
