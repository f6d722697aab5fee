#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

// The multipart body of a recording upload, read straight from the recording file: the file part's
// header, the file's bytes, the optional "ai" part and the closing delimiter. The bytes on the wire
// are those of a body assembled in memory; only the file's bytes are never held whole.
class MultipartBody : public QIODevice {
    Q_OBJECT

public:
    // `boundary` is "Boundary-" + an upper-case UUID; the delimiter lines are "------" + boundary.
    MultipartBody(const QString &filePath, const QString &boundary, const std::optional<QJsonObject> &aiFormField,
                  QObject *parent = nullptr);

    // Opens the file; false (with errorString()) when it cannot be read.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

    QByteArray head() const { return m_head; }
    QByteArray tail() const { return m_tail; }
    // The whole body in memory (tests and benchmarks only).
    static std::optional<QByteArray> assembled(const QString &filePath, const QString &boundary,
                                               const std::optional<QJsonObject> &aiFormField);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile m_file;
    QByteArray m_head;
    QByteArray m_tail;
    qint64 m_fileSize = 0;
    qint64 m_position = 0;
};
