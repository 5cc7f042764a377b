// VideoStream: the video player behind movies and video textures. It holds
// an Ogg Theora file in memory, demuxes and decodes it on a streaming thread
// of its own into 24-bit bottom-up B, G, R frames (the layout of a Windows
// DIB, rows (width x 3 + 3) & ~3 bytes apart) paced by the stream's frame
// rate, and hands the newest frame to the main thread under a lock. The end of the
// stream posts a completion event and holds the last frame until the stream
// is rewound or stopped. Only this layer touches libogg and libtheora.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct VideoStreamFormat {
    int width = 0;  // the picture, not the coded frame
    int height = 0;
    int pitch = 0;  // bytes per output row
    double frameSeconds = 0;
};

// A clock that tests move by hand (seconds). Streams started while one is
// set take their frame times from it instead of the real clock.
struct VideoTestClock {
    std::atomic<double> now{0};
};

class VideoStream {
public:
    static void SetTestClock(VideoTestClock* clock);

    static constexpr long kEventComplete = 1;  // the stream reached its end

    VideoStream();
    ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    // Takes the file's bytes and reads the stream headers; false when they
    // are not Ogg, hold no Theora video, or describe an unusable picture.
    bool Open(std::vector<uint8_t> bytes);
    const VideoStreamFormat& GetFormat() const { return format; }

    // Starts the streaming thread: frame 0 at once, then one frame per
    // frame time. False when the stream was never opened.
    bool Run();
    // Stops the streaming thread; no frame arrives after it returns.
    void Stop();
    bool IsRunning() const { return worker.joinable(); }
    // Back to the first frame; a running stream plays on from there.
    void Rewind();

    // One pending event, never waiting. False when none is pending.
    bool GetEvent(long* code);
    // Copies the newest frame that arrived since the last call into rows
    // (height rows of GetFormat().pitch bytes, bottom row first).
    bool TakeFrame(std::vector<uint8_t>& rows);

    // Decodes the next frame on the caller's thread while the stream is not
    // running, into the frame TakeFrame gives. False at the end of the data.
    bool DecodeNextFrame();

private:
    struct Decoder;

    void StreamLoop();
    // Waits until the stream's time reaches due seconds after its start, or
    // until stopped or rewound; false in the latter case. Lock held.
    bool WaitUntilDue(std::unique_lock<std::mutex>& guard, double due);
    double Now() const;

    std::unique_ptr<Decoder> decoder;
    std::vector<uint8_t> file;
    VideoStreamFormat format;

    std::mutex lock;
    std::condition_variable wake;
    std::thread worker;
    bool quit = false;
    bool rewindRequested = false;
    std::deque<long> events;
    std::vector<uint8_t> frame;  // the newest frame, under the lock
    bool frameIsNew = false;
    VideoTestClock* clock = nullptr;
    double startTime = 0;
};
