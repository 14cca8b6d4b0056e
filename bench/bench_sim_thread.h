#pragma once

#include <QObject>
#include <QThread>

#include <functional>
#include <vector>

// The simulated devices in a thread of their own. Each tells its owner's thread of every frame
// it receives and every reply it sends; in the thread of the work being measured that would
// be a cost no real device puts there.
class bench_sim_thread
{
public:
    bench_sim_thread()
    {
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }
    ~bench_sim_thread()
    {
        run([this] {
            for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it)
                (*it)();
            m_owned.clear();
        });
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }

    // Runs f in the thread and waits for it.
    void run(const std::function<void()> &f)
    {
        QMetaObject::invokeMethod(m_context, f, Qt::BlockingQueuedConnection);
    }
    // A T made in the thread, and destroyed there with this.
    template<class T>
    T *make()
    {
        T *made = nullptr;
        run([this, &made] {
            made = new T;
            m_owned.push_back([made] { delete made; });
        });
        return made;
    }

private:
    QThread m_thread;
    QObject *m_context = new QObject;
    std::vector<std::function<void()>> m_owned;
};
