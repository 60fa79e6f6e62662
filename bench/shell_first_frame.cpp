// Watches the program's start from outside on the X display: every 10 ms each mapped top-level
// window is read back from the server; a window the server shows as all black (nothing painted yet)
// is counted. Then SIGTERM and the time the program takes to end.
// Usage: shell_first_frame seconds out-folder program [args...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

namespace {
// Milliseconds on the steady clock, so a change of the wall clock can't bend a measurement. The
// zero point is arbitrary: only differences between two calls mean anything.
double Now()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Writes the picture as a PNG.
void Save(XImage* img, const std::string& path)
{
    std::vector<unsigned char> raw;
    // A row is one filter byte plus three bytes a pixel: 890 x 640 takes 640 * 2671 = 1,709,440
    // bytes.
    raw.reserve(size_t(img->height) * (size_t(img->width) * 3 + 1));
    for (int y = 0; y < img->height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < img->width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            raw.insert(raw.end(), {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p});
        }
    }
    // The worst-case size, so compress can't run out of room. The call then overwrites size with
    // the bytes really used, and packed is cut to that.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(size);
    if (compress(packed.data(), &size, raw.data(), uLong(raw.size())) != Z_OK)
        return;
    packed.resize(size);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    // PNG's chunk layout: the length counts the data alone, the checksum covers type and data, and
    // both numbers go out high byte first.
    auto chunk = [f](const char* type, const std::vector<unsigned char>& data) {
        const unsigned char len[4] = {(unsigned char)(data.size() >> 24), (unsigned char)(data.size() >> 16),
                                      (unsigned char)(data.size() >> 8), (unsigned char)data.size()};
        std::fwrite(len, 1, 4, f);
        std::fwrite(type, 1, 4, f);
        std::fwrite(data.data(), 1, data.size(), f);
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        // zlib answers a null buffer with its start value: an empty chunk (IEND) adds nothing.
        if (!data.empty())
            crc = crc32(crc, data.data(), uInt(data.size()));
        const unsigned char c[4] = {(unsigned char)(crc >> 24), (unsigned char)(crc >> 16), (unsigned char)(crc >> 8),
                                    (unsigned char)crc};
        std::fwrite(c, 1, 4, f);
    };
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, f);
    const unsigned w = unsigned(img->width), h = unsigned(img->height);
    // After width and height: 8 bits a channel, colour type 2 (RGB without alpha), then the
    // standard compression and filter methods and no interlacing.
    chunk("IHDR", {(unsigned char)(w >> 24), (unsigned char)(w >> 16), (unsigned char)(w >> 8), (unsigned char)w,
                   (unsigned char)(h >> 24), (unsigned char)(h >> 16), (unsigned char)(h >> 8), (unsigned char)h, 8, 2,
                   0, 0, 0});
    chunk("IDAT", packed);
    chunk("IEND", {});
    std::fclose(f);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const double seconds = std::atof(argv[1]);
    const std::string out = argv[2];
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    // Xlib's default handler ends the process on an error. With this one, a window destroyed
    // between the listing and a read makes that call fail, and the loop skips it.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows come and go
    // Taken before the fork, so every time printed includes creating the process and loading the
    // program.
    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        // argv ends with a null, so its tail serves as the program's own argument list, path
        // first.
        execv(argv[3], argv + 3);
        // Reached only when execv fails. _exit leaves the parent's copied stdio buffers and exit
        // handlers alone.
        _exit(127);
    }
    std::map<Window, double> firstSeen;
    int captures = 0, black = 0;
    double mainMapped = -1;
    while (Now() - start < seconds * 1000) {
        Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, root, &root, &parent, &kids, &n)) {
            for (unsigned i = 0; i < n; ++i) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable || a.width < 50)
                    continue;
                char* name = nullptr;
                XFetchName(d, kids[i], &name);
                const std::string title = name ? name : "";
                if (name)
                    XFree(name);
                XImage* img = XGetImage(d, kids[i], 0, 0, a.width, a.height, AllPlanes, ZPixmap);
                if (!img)
                    continue;
                // Every fourth pixel in both directions is sampled. The mask drops the bits above
                // the 24 of colour, which may be set in a black pixel.
                long dark = 0;
                for (int y = 0; y < a.height; y += 4)
                    for (int x = 0; x < a.width; x += 4)
                        if ((XGetPixel(img, x, y) & 0xFFFFFF) == 0)
                            ++dark;
                // Rounded up to match the loops, which begin at 0: 890 x 640 gives 223 * 160 =
                // 35,680 samples.
                const double share = double(dark) / double(((a.height + 3) / 4) * ((a.width + 3) / 4));
                // Taken after the read-back, so it is the moment the picture was in hand.
                const double t = Now() - start;
                ++captures;
                const bool first = !firstSeen.count(kids[i]);
                if (first) {
                    firstSeen[kids[i]] = t;
                    std::printf("%7.0f ms  mapped  '%s' %dx%d, black %.0f%%\n", t, title.c_str(), a.width, a.height,
                                share * 100);
                    Save(img, out + "/first-" + std::to_string(firstSeen.size()) + ".png");
                }
                // Compared at every capture, not just a window's first, so a title set after
                // mapping still counts, at the time it is first seen.
                if (title == "JEK - Configurator" && mainMapped < 0)
                    mainMapped = t;
                // Above 90 % passes as black. The count is of captures, so a window that stays
                // black adds one at each pass.
                if (share > 0.9) {
                    ++black;
                    std::printf("%7.0f ms  BLACK   '%s' %dx%d\n", t, title.c_str(), a.width, a.height);
                    if (black <= 3)
                        Save(img, out + "/black-" + std::to_string(black) + ".png");
                }
                XDestroyImage(img);
            }
            if (kids)
                XFree(kids);
        }
        usleep(10 * 1000);
    }
    const double term = Now();
    // A program that ended earlier stays a zombie until waitpid, so its pid can't have been
    // reused, and the status is then its own, such as 127 after a failed execv.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::printf("captures %d, all-black captures %d, main window mapped at %.0f ms\n", captures, black, mainMapped);
    std::printf("SIGTERM -> ended in %.0f ms, %s %d\n", Now() - term, WIFSIGNALED(status) ? "by signal" : "exit code",
                WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    XCloseDisplay(d);
    return 0;
}
