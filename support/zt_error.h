#pragma once

#include <QString>
#include <QtGlobal>

// The last error of an object: a code (0 = success) and the message that explains it.
class zt_error
{
public:
    qint32 setError(qint32 i32ErrorCode, const QString &qsErrorMessage)
    {
        m_errorCode = i32ErrorCode;
        m_errorMessage = qsErrorMessage;
        return m_errorCode;
    }
    qint32 errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }

protected:
    qint32 m_errorCode = 0;
    QString m_errorMessage;
};

// The common interface of the framework's and the application's objects.
class zt_common : public zt_error
{
};
