#pragma once

#include <QNetworkReply>
#include <QString>
#include <QUrl>

// Bounds every request to the service: a deadline for the whole exchange (arriving bytes do
// not extend it), a bound on what a reply may deliver, and, for redirects, a check of every
// hop against the service.
namespace zt_reply_guard {

enum class Stop { None, TimedOut, TooLarge, RedirectRefused };

// Default whole-request deadline, and the bound on a JSON answer.
constexpr int DefaultTimeoutMs = 60000;
constexpr qint64 MaxJsonBytes = 4 * 1024 * 1024;

// The transfer time-out to put on a request: no bytes for this long ends it.
int stallTimeoutMs(int i32TimeoutMs);
// The deadline from setting "SERVER/timeout_ms" (milliseconds), the default when unusable.
int timeoutFromSettings();

// Aborts the reply once i32TimeoutMs have passed or more than i64MaxBytes came (announced or
// received); with a redirect policy of UserVerifiedRedirectPolicy every hop must keep the
// scheme, host and port of origin.
void guard(QNetworkReply *pReply, int i32TimeoutMs, qint64 i64MaxBytes, const QUrl &origin = {});

// Why the guard ended the reply; a cancel it did not cause counts as a stall (the transfer
// time-out of the request).
Stop stopOf(const QNetworkReply *pReply);

bool sameOrigin(const QUrl &base, const QUrl &url);

} // namespace zt_reply_guard
