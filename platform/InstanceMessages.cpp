/*
 * Delivers small tagged messages between windows over Unix-domain sockets. Open binds a socket,
 * publishes an .info file and starts a thread in Listen; Serve then reads one frame per connection
 * and posts a task that runs the handler, writes its result back and closes the connection.
 * SendToWindows is the other end: it scans the .info files, connects to the matching windows one
 * after another and reads a four-byte result from each. The poster is shared by all windows of the
 * process and guarded by a mutex.
 */
#include "InstanceMessages.h"

#include "Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

// A frame is a 16-byte header followed by the data: these four bytes, then tag, data size and
// sender pid as 32-bit numbers, low byte first. With 20 bytes of data the frame is 36 bytes long.
// Serve and SendToWindows must agree on this layout.
constexpr char kMagic[4] = {'J', 'E', 'K', 'N'};
constexpr uint32_t kMaxData = 64 * 1024;
constexpr int kReadWaitMs = 2000;  // a peer that stops mid-frame is dropped

std::mutex posterMutex;
InstancePoster poster;
std::atomic<int> sequence{0};

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads exactly size bytes before the deadline; false on end, error or time-out.
bool ReadAll(int fd, uint8_t* data, size_t size, int64_t deadline)
{
    while (size > 0) {
        // Worked out anew each round, so a peer that sends one byte at a time cannot stretch the
        // wait past the deadline.
        const int64_t left = deadline - NowMs();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // would end the process by default.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool FillAddress(sockaddr_un& address, const std::string& path)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The terminating NUL must fit too: with the 108 bytes Linux gives sun_path, 107 characters
    // are the longest path.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool ProcessAlive(int pid)
{
    // Signal 0 only asks whether the process exists, and EPERM means it does but belongs to
    // someone else. Zero and negative values would address process groups, so they count as dead.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

struct WindowEntry {
    std::string Base;
    int Pid = 0;
    std::string Class;
    std::string Caption;
};

std::vector<WindowEntry> ListWindows()
{
    std::vector<WindowEntry> result;
    const std::string folder = InstanceRunFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return result;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() < 6 || name.compare(name.size() - 5, 5, ".info") != 0)
            continue;
        WindowEntry entry;
        entry.Base = folder + "/" + name.substr(0, name.size() - 5);
        // atoi stops at the dash: "1234-0.info" gives pid 1234. A name that begins with no number
        // gives 0, which Open treats as a dead entry and removes.
        entry.Pid = std::atoi(name.c_str());
        std::ifstream in(entry.Base + ".info");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("class=", 0) == 0)
                entry.Class = line.substr(6);
            else if (line.rfind("caption=", 0) == 0)
                entry.Caption = line.substr(8);
        }
        result.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.Base < b.Base; });
    return result;
}

}  // namespace

void SetInstancePoster(InstancePoster p)
{
    std::lock_guard lock(posterMutex);
    poster = std::move(p);
}

std::string InstanceRunFolder()
{
    std::string folder = KnownFolder(FolderKind::Runtime);
    // The temporary folder is shared between users: make the name per-user there.
    folder = CombinePath(folder, "jek-windows-" + std::to_string(::getuid()));
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

InstanceWindow::InstanceWindow(std::string windowClass, std::string caption, InstanceHandler handler)
    : class_(std::move(windowClass)),
      caption_(std::move(caption)),
      handler_(std::move(handler))
{}

InstanceWindow::~InstanceWindow()
{
    Close();
}

bool InstanceWindow::WriteInfo()
{
    // Written beside and renamed, so a sender never reads half a file.
    const std::string temp = base_ + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        std::string caption = caption_;
        // The file is read line by line, so a line break in the caption would cut it short for
        // senders. caption_ itself stays unchanged.
        std::replace(caption.begin(), caption.end(), '\n', ' ');
        out << "class=" << class_ << "\ncaption=" << caption << "\n";
        if (!out)
            return false;
    }
    return ::rename(temp.c_str(), (base_ + ".info").c_str()) == 0;
}

bool InstanceWindow::Open()
{
    Close();
    const std::string folder = InstanceRunFolder();
    // Entries of programs that died without closing.
    for (const auto& entry : ListWindows())
        if (!ProcessAlive(entry.Pid)) {
            ::unlink((entry.Base + ".sock").c_str());
            ::unlink((entry.Base + ".info").c_str());
        }
    // The counter tells apart several windows of one process, for example 1234-0 and 1234-1, and
    // gives a reopened window a new name.
    base_ = folder + "/" + std::to_string(::getpid()) + "-" + std::to_string(sequence++);
    sockaddr_un address;
    if (!FillAddress(address, base_ + ".sock"))
        return false;
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return false;
    ::unlink(address.sun_path);
    // WriteInfo comes last: senders find a window through its .info file, so the socket must
    // already be listening when that appears.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0 || !WriteInfo()) {
        Close();
        return false;
    }
    // A new flag for each opening: tasks left over from an earlier one keep their own flag, which
    // Close has set to false.
    open_ = std::make_shared<std::atomic<bool>>(true);
    thread_ = std::thread([this] { Listen(); });
    return true;
}

void InstanceWindow::Close()
{
    if (open_)
        *open_ = false;
    if (thread_.joinable()) {
        // The byte wakes the poll in Listen. The join must come before the descriptors are closed,
        // since the thread still uses them; it may wait for a frame being read, up to kReadWaitMs.
        const char c = 'q';
        (void)!::write(wake_[1], &c, 1);
        thread_.join();
    }
    for (int* fd : {&listener_, &wake_[0], &wake_[1]})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    open_.reset();  // the listener, which copies it, has ended
    if (!base_.empty()) {
        ::unlink((base_ + ".info").c_str());
        ::unlink((base_ + ".sock").c_str());
        base_.clear();
    }
}

bool InstanceWindow::SetCaption(const std::string& caption)
{
    caption_ = caption;
    // With no base path the window is not open; the caption is just kept, and the next Open writes
    // it out.
    return base_.empty() || WriteInfo();
}

void InstanceWindow::Listen()
{
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                Serve(connection);
        }
    }
}

void InstanceWindow::Serve(int connection)
{
    // One deadline covers header and data together, because connections are served one by one and
    // a slow peer holds up the next.
    const int64_t deadline = NowMs() + kReadWaitMs;
    uint8_t header[16];
    auto message = std::make_shared<InstanceMessage>();
    bool ok = ReadAll(connection, header, sizeof header, deadline) && std::memcmp(header, kMagic, 4) == 0;
    if (ok) {
        message->Tag = GetU32(header + 4);
        const uint32_t size = GetU32(header + 8);
        message->SenderPid = static_cast<int>(GetU32(header + 12));
        // Checked before the resize, so a bad header cannot ask for a huge buffer.
        ok = size <= kMaxData;
        if (ok) {
            message->Data.resize(size);
            ok = ReadAll(connection, message->Data.data(), size, deadline);
        }
    }
    // Copied under the lock and called outside it, so the lock is not held while the hook runs.
    InstancePoster post;
    {
        std::lock_guard lock(posterMutex);
        post = poster;
    }
    if (!ok || !post || !handler_) {
        ::close(connection);
        return;
    }
    // The handler runs on the GUI thread; the acknowledgement goes once it has.
    post([handler = handler_, open = open_, message, connection] {
        // The task captures copies and not this, so it can still run after the window object is
        // destroyed; the flag then keeps it from the handler.
        if (!*open) {
            ::close(connection);  // the window closed meanwhile
            return;
        }
        int32_t result = 0;
        try {
            result = handler(*message);
        } catch (...) {
            ::close(connection);  // the sender sees no acknowledgement
            throw;
        }
        std::vector<uint8_t> ack;
        // A negative result survives the trip: -1 travels as four 0xFF bytes and the sender's cast
        // turns it back into -1.
        PutU32(ack, static_cast<uint32_t>(result));
        WriteAll(connection, ack.data(), ack.size());
        ::close(connection);
    });
}

std::vector<InstanceTarget> SendToWindows(const std::string& windowClass, const std::string& captionPrefix,
                                          uint32_t tag, const std::vector<uint8_t>& data, bool own, bool others,
                                          int timeoutMs)
{
    std::vector<InstanceTarget> targets;
    if (data.size() > kMaxData)
        return targets;
    std::vector<uint8_t> frame(kMagic, kMagic + 4);
    PutU32(frame, tag);
    PutU32(frame, static_cast<uint32_t>(data.size()));
    PutU32(frame, static_cast<uint32_t>(::getpid()));
    frame.insert(frame.end(), data.begin(), data.end());
    for (const auto& entry : ListWindows()) {
        // An empty prefix compares zero characters and so matches any caption; the class must be
        // equal in full.
        if (entry.Class != windowClass || entry.Caption.compare(0, captionPrefix.size(), captionPrefix) != 0)
            continue;
        InstanceTarget target;
        target.Caption = entry.Caption;
        target.Own = entry.Pid == ::getpid();
        if (target.Own ? !own : !others)
            continue;
        sockaddr_un address;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        if (FillAddress(address, entry.Base + ".sock") &&
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            WriteAll(fd, frame.data(), frame.size())) {
            uint8_t ack[4];
            // The wait starts anew for each window, after its frame is sent: three silent windows
            // at 3000 ms take about nine seconds.
            if (ReadAll(fd, ack, sizeof ack, NowMs() + timeoutMs)) {
                target.Answered = true;
                target.Result = static_cast<int32_t>(GetU32(ack));
            }
        }
        ::close(fd);
        // A window that could not be reached or stayed silent is listed too, with Answered false.
        targets.push_back(std::move(target));
    }
    return targets;
}
