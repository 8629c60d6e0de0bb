#include "app/picture_intake.h"

#include "app/icon_document.h"
#include "files/file_io.h"
#include "icon/source_box.h"

namespace yz::app {

PictureIntake::PictureIntake(Poster post, Delivery deliver)
    : post_(std::move(post)), mailbox_(std::make_shared<Mailbox>()), thread_([this] { run(); }) {
    mailbox_->deliver = std::move(deliver);
}

PictureIntake::~PictureIntake() {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
        posting_ = false;
        current_.request_stop();
        pending_.reset();
    }
    wake_.notify_all();
    thread_.join();
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->open = false;
    mailbox_->arrival.reset();
}

std::uint64_t PictureIntake::take(std::string path, std::optional<ByteBuffer> bytes) {
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex_);
        ticket = ++latest_;
        current_.request_stop();
        pending_.emplace(Job{ticket, std::move(path), std::move(bytes), {}});
        current_ = pending_->stop;
    }
    wake_.notify_all();
    return ticket;
}

void PictureIntake::stopPosting() {
    std::lock_guard lock(mutex_);
    posting_ = false;
}

void PictureIntake::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quitting_ || pending_.has_value(); });
            if (quitting_) return;
            job = std::move(*pending_);
            pending_.reset();
        }
        // Everything the picture holds goes when work returns, stopped or not.
        work(job);
    }
}

void PictureIntake::work(Job& job) {
    const std::stop_token stop = job.stop.get_token();
    // A file that cannot be read arrives empty, as the document takes it.
    ByteBuffer bytes = job.bytes ? std::move(*job.bytes) : readPictureFile(job.path, kMaxPictureBytes, {}, stop).value;
    if (stop.stop_requested()) return;
    imaging::RgbImage drawing = icon::sourceBoxRendering(bytes, icon::kButtonFace, stop).value;
    if (stop.stop_requested()) return;

    std::lock_guard lock(mutex_);
    // Replaced by a newer picture after its drawing was done.
    if (job.ticket != latest_) return;
    {
        std::lock_guard box(mailbox_->mutex);
        mailbox_->arrival.emplace(Arrival{job.ticket, std::move(job.path),
                                          std::make_shared<const ByteBuffer>(std::move(bytes)), std::move(drawing)});
    }
    // Posted under the lock, so that once stopPosting returns nothing is
    // still about to reach a toolkit that is ending.
    if (posting_)
        post_([mailbox = mailbox_] {
            std::optional<Arrival> arrival;
            {
                std::lock_guard box(mailbox->mutex);
                if (!mailbox->open || !mailbox->arrival) return;
                arrival.swap(mailbox->arrival);
            }
            mailbox->deliver(std::move(*arrival));
        });
}

}  // namespace yz::app
