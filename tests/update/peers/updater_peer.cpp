// A second program for the updater tests, driven through its standard input and output.
//   updater_peer hold <run folder> <marker name>
//       holds the named marker, prints "held", lets it go when its input ends
//   updater_peer window <run folder> <caption> <product id>
//       opens a main window; prints "ready", then one line per notice received:
//       "got <tag> <size> <target> <sender> <software> <firmware> <request>";
//       the input line "send <tag> <target> <state>" sends a notice to the other programs and
//       prints "sent <answered>"; ends when its input ends
//   updater_peer install <run folder> <output file> <installer> [arguments]
//       runs the installer as the updater does (its output to the file) and prints "ended <code>"
//   updater_peer restart <run folder> <unused>
//       prints "ready"; at its first input line starts the new version as the updater does after an
//       install (no restart command set: the program's own file) and prints "started <0|1>"
#include "Folders.h"
#include "InstanceMessages.h"
#include "NamedMutex.h"
#include "ProcessLaunch.h"
#include "SoftwareUpdater.h"
#include "UpdateNotification.h"

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    ::alarm(60);  // never outlives a stuck test
    if (argc < 4)
        return 2;
    const std::string mode = argv[1];
    SetFolderOverride(FolderKind::Runtime, std::string(argv[2]));
    std::string line;
    if (mode == "hold") {
        NamedMutex marker;
        if (marker.Create(argv[3]) != NamedMutex::Result::Acquired)
            return 1;
        std::printf("held\n");
        std::fflush(stdout);
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }
    if (mode == "install" && argc >= 5) {
        const TProcessOutcome outcome = RunAndWait(std::vector<std::string>(argv + 4, argv + argc), "/", argv[3]);
        std::printf("ended %d\n", outcome.ExitCode);
        std::fflush(stdout);
        return 0;
    }
    if (mode == "restart") {
        std::printf("ready\n");
        std::fflush(stdout);
        std::getline(std::cin, line);
        TSoftwareUpdater updater{nullptr, true};
        std::printf("started %d\n", updater.StartNewVersion() ? 1 : 0);
        std::fflush(stdout);
        return 0;
    }
    if (mode != "window" || argc < 5)
        return 2;
    const int productId = std::atoi(argv[4]);
    // The GUI loop of this program: tasks run on the main thread between input lines.
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    SetInstancePoster([&](std::function<void()> task) {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
    });
    std::mutex outMutex;
    InstanceWindow window(kMainWindowClass, argv[3], [&](const InstanceMessage& m) {
        const auto n = TUpdateNotification::Decode(m.Data);
        std::lock_guard lock(outMutex);
        if (n)
            std::printf("got %u %zu %d %d %d %d %d\n", m.Tag, m.Data.size(), n->TargetProductId, n->SenderProductId,
                        n->SoftwareState, n->FirmwareState, n->FirmwareRequest);
        else
            std::printf("got %u %zu\n", m.Tag, m.Data.size());
        std::fflush(stdout);
        return 0;
    });
    if (!window.Open())
        return 1;
    std::thread loop([&] {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex);
                if (!tasks.empty()) {
                    task = std::move(tasks.front());
                    tasks.pop_front();
                }
            }
            if (task)
                task();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (::getppid() == 1)
                return;
        }
    });
    loop.detach();
    {
        std::lock_guard lock(outMutex);
        std::printf("ready\n");
        std::fflush(stdout);
    }
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        uint32_t tag = 0;
        TUpdateNotification notice;
        in >> command >> tag >> notice.TargetProductId >> notice.SoftwareState;
        if (command != "send")
            continue;
        notice.ProductName = "Peer";
        notice.SenderProductId = productId;
        notice.FirmwareState = 3;
        const auto targets = SendToWindows(kMainWindowClass, "JEK", tag, notice.Encode(), false, true, 3000);
        int answered = 0;
        for (const auto& t : targets)
            answered += t.Answered;
        std::lock_guard lock(outMutex);
        std::printf("sent %d\n", answered);
        std::fflush(stdout);
    }
    window.Close();
    std::_Exit(0);
}
