// Ending a request of the HTTP layer from another thread.
#pragma once

#include <mutex>

// Lets another thread abandon a fetch: the fetch that uses it returns at
// once, with its handles closed as always and nothing more read. One fetch
// at a time uses it; once abandoned it stays so, and a fetch that starts
// later returns empty at once.
//
//   FetchAbandon abandon;
//   std::thread worker([&] { page = FetchPageText(address, &abandon); });
//   AbandonFetch(abandon);  // from this thread: the worker's fetch ends now
//   worker.join();
struct FetchAbandon {
    std::mutex lock;
    bool abandoned = false;
    void* request = nullptr;  // the request in flight, while there is one
};

// Abandons the fetch using `abandon`, and every later one that would.
void AbandonFetch(FetchAbandon& abandon);

// Makes an open request reachable by AbandonFetch: registered once open and
// unregistered before it closes, so an abandon never reaches a closed handle.
class AbandonableRequest {
   public:
    AbandonableRequest(FetchAbandon* abandon, void* request) : abandon_(abandon) {
        if (abandon_ == nullptr) return;
        const std::lock_guard hold(abandon_->lock);
        abandonedAlready_ = abandon_->abandoned;
        if (!abandonedAlready_) abandon_->request = request;
    }
    ~AbandonableRequest() {
        if (abandon_ == nullptr) return;
        const std::lock_guard hold(abandon_->lock);
        abandon_->request = nullptr;
    }
    AbandonableRequest(const AbandonableRequest&) = delete;
    AbandonableRequest& operator=(const AbandonableRequest&) = delete;
    bool AbandonedAlready() const { return abandonedAlready_; }

   private:
    FetchAbandon* abandon_;
    bool abandonedAlready_ = false;
};
