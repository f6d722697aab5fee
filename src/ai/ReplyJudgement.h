#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

// What one AI server's reply to a completion request means.
namespace ReplyJudgement {

struct Success {
    QString completion;
};
// A success status whose body is not a completion.
struct Undecodable {
    QString error;
};
// The server asks to stop: no other server is tried.
struct Stop {
    QString domain;
    qint64 code = 0;
    QString message;
};
// Any other reply: the next server is tried.
struct Refused {};

using Verdict = std::variant<Success, Undecodable, Stop, Refused>;

// `status` is the HTTP status, 0 when the reply was not an HTTP reply. Redirects are never
// followed, so a 3xx is refused whatever its body says.
Verdict judge(int status, const QByteArray &body);

} // namespace ReplyJudgement
