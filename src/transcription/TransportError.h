#pragma once

#include "transcription/UploadError.h"

#include <QNetworkReply>

// Transport failures of a request as errors that say what happened, in the URL-loading codes the
// rest of the application knows (-1001 timed out, -1004 cannot connect, ...). No address in the text.
namespace TransportError {

// Failures before or while the reply was read (as opposed to an HTTP reply with an error status).
bool isTransportFailure(QNetworkReply::NetworkError error);
// `networkAvailable`: the network's state, which tells an offline failure from a server that cannot be
// reached. `requestSent`: part of the request had gone out. A server lost after that is a lost connection,
// whatever the network stack's own retry on a fresh connection met (a refusal, once the server is gone).
UploadError fromReply(QNetworkReply::NetworkError error, bool cancelledByUser, bool networkAvailable,
                      bool requestSent = false);

} // namespace TransportError
