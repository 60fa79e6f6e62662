/*
 * Passes plain strings between tests and the event loop's window layer; the clipboard calls use
 * Windows() directly, so StartDisplayClipboard must first have returned empty.
 */
#include "DisplayClipboard.h"

#include <chrono>
#include <future>

#include "EventLoop.h"
#include "GuiDriver.h"
#include "VirtualDisplay.h"
#include "Window.h"

std::string StartDisplayClipboard()
{
    const std::string error = EnsureVirtualDisplay();
    if (!error.empty())
        return error;
    if (!TEventLoop::Instance().Windows())
        return TEventLoop::Instance().DisplayError();
    return {};
}

void StopDisplayClipboard() { TEventLoop::Shutdown(); }

std::string DisplayClipboardText() { return TEventLoop::Instance().Windows()->ClipboardText(); }

void SetDisplayClipboardText(const std::string& Text) { TEventLoop::Instance().Windows()->SetClipboardText(Text); }

int RunServingDisplay(const std::string& Command)
{
    // A deferred task would never report ready, so without launch::async the loop below would not
    // end.
    auto done = std::async(std::launch::async, [Command] { return gui::Run(Command); });
    // The zero wait only polls, so this thread keeps serving the X server while the command blocks
    // the other.
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        TEventLoop::Instance().ProcessOne(true, 20);
    return done.get();
}
