#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>

// A part of the program built as a module of its own, so that the libraries it needs are
// loaded only when it is.
namespace zt_module {

enum class Problem { None, Missing, NotLoaded, OtherBuild };

struct Found
{
    // What the module's entry made for this program.
    const void *made = nullptr;
    Problem problem = Problem::None;
    QString path;
    // The loader's words when it could not be loaded.
    QString detail;
};

// Loads qsFileName from beside the program or from its installed library folder (no search
// path is asked), every symbol bound at once, and calls its entry, an
// extern "C" const void *entry(const char *buildTag) that makes nothing for a program of
// another build. Never unloaded.
Found load(const QString &qsFileName, const char *entry, const char *buildTag);

// Where a part comes from: a module the program loads, or the part linked in, which registers
// itself. Asked once, by the first that needs the part.
template<typename Factory>
class Source
{
public:
    // The factory, or nullptr with the reason in *error.
    using Make = const Factory *(*)(QString *error);

    void set(Make make)
    {
        QMutexLocker lock(&m_mutex);
        m_make = make;
        m_asked = false;
        m_factory = nullptr;
        m_error.clear();
    }

    // The same on every call; qsNone is the reason when nothing was set.
    const Factory *factory(QString *error, const QString &qsNone)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_asked) {
            m_asked = true;
            if (m_make)
                m_factory = m_make(&m_error);
            else
                m_error = qsNone;
        }
        if (error)
            *error = m_error;
        return m_factory;
    }

private:
    QBasicMutex m_mutex;
    Make m_make = nullptr;
    bool m_asked = false;
    const Factory *m_factory = nullptr;
    QString m_error;
};

} // namespace zt_module
