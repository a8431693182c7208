#pragma once

#include <exception>

// The one boundary between the platform and an event handler: a failure the
// handler lets through is shown, and the loop goes on. A request to end that
// comes while a handler runs is recorded, and met once none does.
class THandlerBoundary {
public:
    template <typename Handler>
    void RunHandler(Handler&& handler) noexcept
    {
        ++handlersRunning_;
        try {
            handler();
        } catch (const std::exception& error) {
            ShowException(error);
        }
        if (--handlersRunning_ == 0 && terminated_)
            EndNow();
    }

    // The default error display.
    virtual void ShowException(const std::exception& error) = 0;

    // Whether the user has asked to end while a handler runs.
    bool Terminated() const { return terminated_; }

protected:
    ~THandlerBoundary() = default;

    // Whether the main form may close now; while a handler runs, closing it
    // would pull the window out from under it, so the request is recorded.
    bool MayEndNow()
    {
        if (handlersRunning_ == 0)
            return true;
        terminated_ = true;
        return false;
    }
    // Once the last handler is through a recorded request.
    virtual void EndNow() = 0;
    // When the loop ends on the request, or starts again.
    void RequestMet() { terminated_ = false; }

private:
    int handlersRunning_ = 0;
    bool terminated_ = false;
};
