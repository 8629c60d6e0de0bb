#pragma once

// Pictures taken in on a thread of their own, so that a window never waits
// for one: the file is read and drawn into the source box there, and the
// result comes back to the document's thread through the toolkit's event
// loop. One picture at a time, the latest winning: a newer picture stops
// the one under way between two pieces of its file or two rows of its
// decoding, and its memory goes with it.
//
// The intake owns its one thread and joins it when it goes; nothing it
// started outlives it, and nothing it posted reaches anyone after that.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "base/byte_buffer.h"
#include "imaging/image.h"

namespace yz::app {

class PictureIntake {
public:
    // Runs a function later on the document's thread (from the toolkit's
    // event loop), never before it returns; called from the intake's thread.
    using Poster = std::function<void(std::function<void()>)>;

    // A picture read and drawn.
    struct Arrival {
        std::uint64_t ticket = 0;
        std::string name;
        std::shared_ptr<const ByteBuffer> bytes;
        imaging::RgbImage drawing;
    };
    // Called on the document's thread with each picture that arrived and
    // was not replaced meanwhile.
    using Delivery = std::function<void(Arrival)>;

    PictureIntake(Poster post, Delivery deliver);
    // Stops the picture under way and waits for the thread to end.
    ~PictureIntake();
    PictureIntake(const PictureIntake&) = delete;
    PictureIntake& operator=(const PictureIntake&) = delete;

    // Reads the file at path, or takes bytes already read when they are
    // given, and draws it; whatever was under way is abandoned. Returns the
    // picture's ticket, which its Arrival carries.
    std::uint64_t take(std::string path, std::optional<ByteBuffer> bytes);

    // The event loop has ended: from when this returns nothing is posted.
    void stopPosting();

private:
    struct Job {
        std::uint64_t ticket = 0;
        std::string path;
        std::optional<ByteBuffer> bytes;
        std::stop_source stop;
    };
    // What a posted function and the intake share: a function posted may be
    // run after the intake has gone (a test's event loop runs on), and then
    // does nothing.
    struct Mailbox {
        std::mutex mutex;
        bool open = true;
        std::optional<Arrival> arrival;
        Delivery deliver;
    };

    void run();
    void work(Job& job);

    Poster post_;
    std::shared_ptr<Mailbox> mailbox_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    std::stop_source current_;  // of the picture being read or drawn
    std::uint64_t latest_ = 0;
    bool posting_ = true;
    bool quitting_ = false;
    std::thread thread_;  // last, so that it starts when the rest is ready
};

}  // namespace yz::app
