/*
 * A read-only QIODevice that streams a multipart/form-data body: a fixed head, then the file's
 * bytes read on demand, then a fixed tail. The file is never held whole in memory. The constructor
 * builds the head and tail, open records the file size that size and readData rely on, and
 * readData maps each position to the part it falls in. assembled reads the same body fully into
 * memory.
 */
#include "transcription/MultipartBody.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <cstring>

MultipartBody::MultipartBody(const QString &filePath, const QString &boundary,
                             const std::optional<QJsonObject> &aiFormField, QObject *parent)
    : QIODevice(parent), m_file(filePath)
{
    // Each part opens with this delimiter line, and the closing line below uses the same prefix
    // with "--" after the boundary.
    const QByteArray delimiter = QByteArrayLiteral("------") + boundary.toUtf8() + QByteArrayLiteral("\r\n");
    m_head = delimiter + QByteArrayLiteral("Content-Disposition: form-data; name=\"file\"; filename=\"") +
             QFileInfo(filePath).fileName().toUtf8() + QByteArrayLiteral("\"\r\n") +
             QByteArrayLiteral("Content-Type: application/octet-stream\r\n\r\n");
    // The leading CRLF ends the file's bytes before the optional "ai" part and the closing
    // delimiter.
    m_tail = QByteArrayLiteral("\r\n");
    if (aiFormField) {
        QJsonObject field = *aiFormField;
        field.remove(QStringLiteral("text")); // the recording's transcript is not part of the prompt
        m_tail += delimiter + QByteArrayLiteral("Content-Disposition: form-data; name=\"ai\"\r\n") +
                  QByteArrayLiteral("Content-Type: application/json\r\n\r\n") +
                  QJsonDocument(field).toJson(QJsonDocument::Compact) + QByteArrayLiteral("\r\n");
    }
    m_tail += QByteArrayLiteral("------") + boundary.toUtf8() + QByteArrayLiteral("--\r\n");
}

bool MultipartBody::open(OpenMode mode)
{
    // Opening for writing, or failing to open the file, fails with the file's error string.
    if ((mode & WriteOnly) || !m_file.open(QIODevice::ReadOnly)) {
        setErrorString(m_file.errorString());
        return false;
    }
    // The size is fixed at open: bytes a growing file gains later are not sent, and a shrinking
    // file makes readData stop early.
    m_fileSize = m_file.size();
    m_position = 0;
    // Unbuffered means QIODevice keeps no read-ahead of its own, so its pos() stays equal to
    // m_position.
    return QIODevice::open(mode | Unbuffered);
}

qint64 MultipartBody::size() const
{
    return m_head.size() + m_fileSize + m_tail.size();
}

bool MultipartBody::seek(qint64 pos)
{
    // Positions past the end are refused; seeking exactly to size() is allowed and leaves nothing
    // to read.
    if (pos < 0 || pos > size() || !QIODevice::seek(pos))
        return false;
    m_position = pos;
    return true;
}

qint64 MultipartBody::readData(char *data, qint64 maxSize)
{
    qint64 written = 0;
    while (written < maxSize && m_position < size()) {
        const qint64 want = maxSize - written;
        qint64 got = 0;
        // Example with a 100-byte head, a 1000-byte file and a 50-byte tail: position 40 copies
        // head bytes, position 1050 reads file offset 950 (at most 50 bytes), and position 1120
        // copies tail offset 20.
        if (m_position < m_head.size()) {
            got = std::min(want, m_head.size() - m_position);
            std::memcpy(data + written, m_head.constData() + m_position, static_cast<size_t>(got));
        } else if (m_position < m_head.size() + m_fileSize) {
            const qint64 offset = m_position - m_head.size();
            // The file is re-seeked only when its position differs, as after a seek, so sequential
            // reads go straight on.
            if (m_file.pos() != offset && !m_file.seek(offset))
                return written > 0 ? written : -1;
            got = m_file.read(data + written, std::min(want, m_fileSize - offset));
            if (got <= 0) // the file shrank or failed under us
                return written > 0 ? written : -1;
        } else {
            const qint64 offset = m_position - m_head.size() - m_fileSize;
            got = std::min(want, m_tail.size() - offset);
            std::memcpy(data + written, m_tail.constData() + offset, static_cast<size_t>(got));
        }
        written += got;
        m_position += got;
    }
    return written;
}

std::optional<QByteArray> MultipartBody::assembled(const QString &filePath, const QString &boundary,
                                                   const std::optional<QJsonObject> &aiFormField)
{
    MultipartBody body(filePath, boundary, aiFormField);
    // Returns none when the file cannot be opened.
    if (!body.open(QIODevice::ReadOnly))
        return std::nullopt;
    return body.readAll();
}
