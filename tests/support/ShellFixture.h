#pragma once
// The program's shell on a private display for tests of what a person sees: a fresh folder per test
// with the program's bundle (the project fixtures' model table), settings, forms and language folder
// redirected into it, the project and the shell's globals emptied, and a watchdog that makes every
// loop quit when a test hangs (a dialog that never got its answer). The message dialogs are answered
// from inside their modal loop through OnDialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GuiDriver.h"

class TvgMessagePopup;
class TvgCustomScene;

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // How long one test may run before the watchdog makes every loop quit; a suite that runs a long
    // table of cases in one test gives itself more.
    virtual int WatchdogSeconds() const { return 120; }
    // The watchdog counts its bound anew from now.
    void ArmWatchdog(int seconds);

    // The fixtures folder of the tests (project files, model table, reference pictures).
    static std::filesystem::path Fixtures();
    // Writes the resource bundle beside the program with the given style text.
    void WriteBundle(const std::string& style);
    // Creates the forms and shows the main window: the start sequence runs.
    void Start(std::vector<std::string> args);
    // Waits for the menu to be on screen and drawn, the start timer done.
    void WaitForMenu();
    // Runs the action once a message dialog is open and drawn. Dialogs are modal: the action runs
    // from a timer inside their loop, where the test's own waits do not get to run.
    void OnDialog(std::function<void(TvgMessagePopup* popup)> action);
    static std::string MessageOf(TvgMessagePopup* popup);
    // The popup runs in a scene and window of its own while it is open.
    static TvgCustomScene* PopupScene(TvgMessagePopup* popup);
    static TWindow* PopupWindow(TvgMessagePopup* popup);
    // The main window with the popup's window laid over it where it stands on screen.
    static gui::TPicture WithPopup(TvgMessagePopup* popup);
    // What a message box draws out of its places, as its window shows it: text over the title's
    // line, beside or under the buttons, below them or outside the box, or a message with no text
    // drawn. Empty when the title, every line of the message and the buttons keep to their own bands.
    static std::string MessageBoxStrays(TvgMessagePopup* popup);

    // What a person would see standing open over the page: the message box with its title and text,
    // a modal form; GUI thread.
    static std::string WhatStandsOpen();

    std::string dir;

private:
    // WhatStandsOpen, asked from the watchdog's thread.
    static std::string AskWhatStandsOpen(std::stop_token stop);
    std::function<void(TvgMessagePopup*)> dialogAction;
    std::function<void()> dialogStep;
    int dialogTries = 0;
    bool dialogActing = false;
    std::string dialogAnswered;
    std::jthread watchdog;
};
