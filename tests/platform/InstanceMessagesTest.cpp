/*
 * Checks messages sent between program windows that are found by class and caption. Each test gets
 * its own runtime folder, so it meets no windows of other programs. A received message is handed
 * as a task to the installed poster, and the window's handler runs when that task is run. The
 * tests vary this last stage: a thread that runs tasks promptly, no poster at all, a poster that
 * only stores tasks, and an entry whose program is gone.
 */
#include "Folders.h"
#include "InstanceMessages.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

class InstanceMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char folder[] = "/tmp/jekmsg.XXXXXX";  // socket paths must stay short
        ASSERT_NE(::mkdtemp(folder), nullptr);
        run = folder;
        // Must come before any window is opened or looked for, so that both sides use this folder.
        SetFolderOverride(FolderKind::Runtime, run);
    }
    void TearDown() override
    {
        // The posters installed by the tests refer to local variables of the test body, which are
        // gone by now.
        SetInstancePoster(nullptr);
        ClearFolderOverrides();
        std::filesystem::remove_all(run);
    }
    std::string run;
};

TEST_F(InstanceMessagesTest, DeliversToMatchingWindowsThroughTheLoop)
{
    // The loop: a thread of its own that runs the posted tasks, as the GUI thread will.
    std::mutex mutex;
    std::vector<std::function<void()>> queue;
    std::vector<std::string> log;
    std::thread::id loopThread;
    std::atomic<bool> stop{false};
    // Stands in for the GUI thread. It notes its own id before taking any task, so a handler can
    // compare against a value already set.
    std::thread loop([&] {
        {
            std::lock_guard lock(mutex);
            loopThread = std::this_thread::get_id();
        }
        while (!stop) {
            std::vector<std::function<void()>> tasks;
            {
                std::lock_guard lock(mutex);
                // Takes the whole queue under the lock but runs the tasks after releasing it: the
                // handlers lock the same mutex, which is not recursive, and would otherwise block
                // for good.
                tasks.swap(queue);
            }
            for (auto& t : tasks)
                t();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    SetInstancePoster([&](std::function<void()> task) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(task));
    });
    // Caption and result are copied into the handler, as it outlives this call; the log, mutex and
    // thread id are shared by reference and must outlive the windows.
    auto window = [&](const std::string& cls, const std::string& caption, int32_t result) {
        return std::make_unique<InstanceWindow>(cls, caption, [&, caption, result](const InstanceMessage& m) {
            std::lock_guard lock(mutex);
            EXPECT_EQ(std::this_thread::get_id(), loopThread);
            log.push_back(caption + ":" + std::to_string(m.Tag) + ":" + std::to_string(m.Data.size()) + ":" +
                          std::to_string(m.SenderPid == ::getpid()));
            return result;
        });
    };
    // Four windows for the filters: two match both class and caption, one differs in caption and
    // one in class. Each returns its own number, so an answer can be traced to its window.
    auto main = window("TMainForm", "JEK Configurator", 11);
    auto sibling = window("TMainForm", "JEK Other tool", 22);
    auto foreign = window("TMainForm", "ACME tool", 33);
    auto dialog = window("TDialog", "JEK dialog", 44);
    for (auto* w : {main.get(), sibling.get(), foreign.get(), dialog.get()})
        ASSERT_TRUE(w->Open());

    const std::vector<uint8_t> data(540, 7);
    auto targets = SendToWindows("TMainForm", "JEK", 1, data, true, true);
    // Only "JEK Configurator" and "JEK Other tool" qualify: "ACME tool" fails on the caption, "JEK
    // dialog" on the class.
    ASSERT_EQ(targets.size(), 2u);
    for (const auto& t : targets) {
        EXPECT_TRUE(t.Answered);
        EXPECT_TRUE(t.Own);  // all windows of this test live in this process
        EXPECT_EQ(t.Result, t.Caption == "JEK Configurator" ? 11 : 22);
    }
    EXPECT_TRUE(SendToWindows("TMainForm", "JEK", 1, data, false, true).empty());  // no other program
    EXPECT_EQ(SendToWindows("TMainForm", "", 2, {}, true, false).size(), 3u);      // any caption

    // The new caption takes effect for the next send: the renamed window no longer matches "JEK",
    // which leaves one target.
    ASSERT_TRUE(sibling->SetCaption("Renamed"));
    EXPECT_EQ(SendToWindows("TMainForm", "JEK", 1, data, true, true).size(), 1u);
    sibling->Close();
    // With any caption allowed, the main and the foreign window remain.
    EXPECT_EQ(SendToWindows("TMainForm", "", 1, data, true, true).size(), 2u);

    stop = true;
    // Joined before the lock is taken, because a last round of the loop may still need the mutex
    // to finish.
    loop.join();
    std::lock_guard lock(mutex);
    // Each entry reads caption, tag, data size and 1 for a sender in this process. The four sends
    // reach 2, 3, 1 and 2 windows, so eight entries are expected, in sending order.
    EXPECT_EQ(log,
              (std::vector<std::string>{"JEK Configurator:1:540:1", "JEK Other tool:1:540:1", "JEK Configurator:2:0:1",
                                        "JEK Other tool:2:0:1", "ACME tool:2:0:1", "JEK Configurator:1:540:1",
                                        "JEK Configurator:1:540:1", "ACME tool:1:540:1"}));
}

TEST_F(InstanceMessagesTest, UnansweredNoticeIsDroppedAfterTheWait)
{
    // No loop yet: the notice cannot be handled and the sender goes on.
    int handled = 0;
    InstanceWindow window("TMainForm", "JEK Configurator", [&handled](const InstanceMessage&) {
        ++handled;
        return 0;
    });
    ASSERT_TRUE(window.Open());
    // The window is found and listed although nobody can handle the message; after the 200 ms
    // bound it is only marked as unanswered.
    auto targets = SendToWindows("TMainForm", "JEK", 1, {1, 2, 3}, true, true, 200);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_FALSE(targets[0].Answered);

    // A loop that never runs its tasks: the wait ends after its bound.
    std::vector<std::function<void()>> parked;
    std::mutex mutex;
    SetInstancePoster([&](std::function<void()> task) {
        std::lock_guard lock(mutex);
        parked.push_back(std::move(task));
    });
    targets = SendToWindows("TMainForm", "JEK", 1, {1}, true, true, 200);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_FALSE(targets[0].Answered);
    // Runs what has been stored so far, outside the lock, and returns the number of tasks, so a
    // test can tell a task that ran without effect from one that was never posted.
    const auto runParked = [&] {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex);
            tasks.swap(parked);
        }
        for (auto& t : tasks)
            t();
        return tasks.size();
    };
    // One task, not two: the first notice was sent without a poster and left nothing to run later.
    EXPECT_EQ(runParked(), 1u);  // answering late harms no one
    EXPECT_EQ(handled, 1);

    // A notice still queued when its window closes never reaches the handler.
    SendToWindows("TMainForm", "JEK", 1, {1}, true, true, 200);
    window.Close();
    // The task is still there and runs, yet the count stays at 1 because its window has closed.
    EXPECT_EQ(runParked(), 1u);
    EXPECT_EQ(handled, 1);
}

TEST_F(InstanceMessagesTest, EntriesOfDeadProgramsAreSkippedAndCleared)
{
    const std::string folder = InstanceRunFolder();
    // A program that died without closing: its pid is gone (pid 0x7ffffff0 is never a live one here).
    std::FILE* f = std::fopen((folder + "/2147483632-0.info").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Class and caption are what a sender matches on, so this entry looks like an open main
    // window.
    std::fputs("class=TMainForm\ncaption=JEK ghost\n", f);
    std::fclose(f);
    auto targets = SendToWindows("TMainForm", "JEK", 1, {1}, true, true, 200);
    // The dead entry is still reported as a target, only without an answer.
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_FALSE(targets[0].Answered);
    InstanceWindow window("TMainForm", "JEK Configurator", [](const InstanceMessage&) { return 0; });
    ASSERT_TRUE(window.Open());
    // Checked only after a new window has opened in the same folder; by then the stale entry must
    // be gone.
    EXPECT_FALSE(std::filesystem::exists(folder + "/2147483632-0.info"));
}

}  // namespace
