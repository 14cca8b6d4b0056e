// Linked into programs that carry the HTTPS client themselves (the tests, a build without
// modules): the server client takes its transport from here.
#include "zt_trup_session.h"

namespace {

zt_trup_transport *made(zt_trup_listener *listener, QObject *parent)
{
    return new zt_trup_session(listener, parent);
}

const zt_trup_transport_factory kFactory{made};

const zt_trup_transport_factory *builtin(QString *)
{
    return &kFactory;
}

const bool registered = (zt_trup_transports::setSource(builtin), true);

} // namespace
