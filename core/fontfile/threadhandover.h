#pragma once

// Qt's thread pool and semaphores hand work and results from thread to
// thread inside Qt, which ThreadSanitizer cannot see in a Qt built without
// it: every hand-over of ours is marked for it here. Elsewhere these are
// the plain calls.

#include <QSemaphore>
#include <QThreadPool>

#include <functional>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define VKF_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VKF_THREAD_SANITIZER 1
#endif
#endif

#ifdef VKF_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace vkf {

// What this thread did before is seen by a thread that then calls tookOver
// on the same object.
inline void handOver(const void *object)
{
#ifdef VKF_THREAD_SANITIZER
    __tsan_release(const_cast<void *>(object));
#else
    Q_UNUSED(object);
#endif
}

inline void tookOver(const void *object)
{
#ifdef VKF_THREAD_SANITIZER
    __tsan_acquire(const_cast<void *>(object));
#else
    Q_UNUSED(object);
#endif
}

// What every job started in a pool takes over: known to its thread before
// it reads anything of the job.
inline const char poolHandOver = 0;

// Runs job in a thread of pool, which sees all this thread did before.
inline void startInPool(QThreadPool &pool, std::function<void()> job)
{
    // Made before the hand-over: the pool's thread reads the job itself.
    std::function<void()> run = [job = std::move(job)] {
        tookOver(&poolHandOver);
        job();
    };
    handOver(&poolHandOver);
    pool.start(std::move(run));
}

// A semaphore whose acquire() sees all that the releasing threads did
// before their release().
class HandOverSemaphore
{
public:
    void release(int n = 1)
    {
        handOver(this);
        semaphore.release(n);
    }
    void acquire(int n = 1)
    {
        semaphore.acquire(n);
        tookOver(this);
    }

private:
    QSemaphore semaphore;
};

} // namespace vkf
