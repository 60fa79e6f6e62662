#pragma once
// Notices between the main windows of the vendor's programs on one desktop session.
//
// Every main window opens one Unix-domain socket in a per-user run folder, with a small file beside
// it that names its window class and caption. A sender lists those files, picks the windows of a class
// whose caption begins with a prefix, and hands each a tagged block of bytes, waiting a bounded time
// for the acknowledgement. A window's listener thread never runs the handler itself: it posts it to
// the GUI loop through the program-wide posting hook, and acknowledges once the handler has run there.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct InstanceMessage {
    uint32_t Tag = 0;
    std::vector<uint8_t> Data;
    int SenderPid = 0;
};

// Runs on the GUI thread; its result goes back to the sender.
using InstanceHandler = std::function<int32_t(const InstanceMessage&)>;
// Queues a task on the GUI loop. The loop installs it; until then received notices are dropped
// unanswered.
using InstancePoster = std::function<void(std::function<void()>)>;
void SetInstancePoster(InstancePoster poster);

// The per-user folder holding the windows' sockets (created on demand, mode 0700).
std::string InstanceRunFolder();

class InstanceWindow {
public:
    InstanceWindow(std::string windowClass, std::string caption, InstanceHandler handler);
    ~InstanceWindow();
    InstanceWindow(const InstanceWindow&) = delete;
    InstanceWindow& operator=(const InstanceWindow&) = delete;

    // Opens the socket and starts listening; false when the run folder cannot be used.
    bool Open();
    void Close();
    bool SetCaption(const std::string& caption);
    const std::string& Caption() const { return caption_; }

private:
    void Listen();
    void Serve(int connection);
    bool WriteInfo();

    std::string class_;
    std::string caption_;
    InstanceHandler handler_;
    std::string base_;  // path without extension
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    // Cleared by Close: a notice still queued in the loop then no longer reaches the handler, whose
    // owner may be gone.
    std::shared_ptr<std::atomic<bool>> open_;
};

struct InstanceTarget {
    std::string Caption;
    bool Own = false;       // a window of this process
    bool Answered = false;  // acknowledged within the wait
    int32_t Result = 0;
};

// Sends the block to every window of the class whose caption begins with captionPrefix (any caption
// when it is empty), skipping this process's windows unless own is set and the others' unless
// others is set. Each window gets at most timeoutMs to acknowledge; a silent one is dropped.
std::vector<InstanceTarget> SendToWindows(const std::string& windowClass, const std::string& captionPrefix,
                                          uint32_t tag, const std::vector<uint8_t>& data, bool own, bool others,
                                          int timeoutMs = 3000);
