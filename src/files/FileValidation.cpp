/*
 * Decides which files the Files window accepts, using two fixed, lower-case extension lists, one
 * for audio and one for video. nameFilters() merges the lists into file-dialog patterns. check()
 * first tests whether the path exists and then looks up its lower-cased extension in either list.
 * The lists are built once on first use and are then shared by reference.
 */
#include "files/FileValidation.h"

#include "core/system/FileActions.h"

namespace FileValidation {

const QStringList &audioExtensions()
{
    static const QStringList list{
        QStringLiteral("wav"), QStringLiteral("oga"),  QStringLiteral("ogg"),  QStringLiteral("caf"),
        QStringLiteral("mp3"), QStringLiteral("opus"), QStringLiteral("aac"),  QStringLiteral("flac"),
        QStringLiteral("m4a"), QStringLiteral("wma"),  QStringLiteral("aiff"), QStringLiteral("aif"),
        QStringLiteral("pcm"), QStringLiteral("amr"),  QStringLiteral("alac"), QStringLiteral("ape"),
        QStringLiteral("mid"), QStringLiteral("midi"), QStringLiteral("ra"),   QStringLiteral("mka"),
        QStringLiteral("au"),  QStringLiteral("ac3"),  QStringLiteral("dts"),  QStringLiteral("voc"),
        QStringLiteral("tta"), QStringLiteral("mp2"),  QStringLiteral("aifc"),
    };
    return list;
}

const QStringList &videoExtensions()
{
    static const QStringList list{
        QStringLiteral("mp4"),  QStringLiteral("mov"),  QStringLiteral("avi"),  QStringLiteral("mkv"),
        QStringLiteral("wmv"),  QStringLiteral("flv"),  QStringLiteral("m4v"),  QStringLiteral("webm"),
        QStringLiteral("3gp"),  QStringLiteral("mpeg"), QStringLiteral("mpg"),  QStringLiteral("ogv"),
        QStringLiteral("mts"),  QStringLiteral("m2ts"), QStringLiteral("vob"),  QStringLiteral("rm"),
        QStringLiteral("rmvb"), QStringLiteral("asf"),  QStringLiteral("swf"),  QStringLiteral("f4v"),
        QStringLiteral("divx"), QStringLiteral("xvid"), QStringLiteral("mxf"),  QStringLiteral("ts"),
        QStringLiteral("dat"),  QStringLiteral("drc"),  QStringLiteral("mng"),  QStringLiteral("qt"),
        QStringLiteral("yuv"),  QStringLiteral("ogm"),  QStringLiteral("svi"),  QStringLiteral("mp2"),
        QStringLiteral("mpv"),  QStringLiteral("mpe"),  QStringLiteral("mpg4"),
    };
    return list;
}

QStringList nameFilters()
{
    QStringList filters;
    // "mp2" is in both lists. The contains test keeps only its audio position, so the 27 audio and
    // 35 video entries give 61 filters.
    for (const QStringList *list : {&audioExtensions(), &videoExtensions()})
        for (const QString &extension : *list) {
            const QString filter = QStringLiteral("*.") + extension;
            if (!filters.contains(filter))
                filters.append(filter);
        }
    return filters;
}

QString extensionOf(const QString &path)
{
    // Example: "/home/a/clip.MP3" gives "mp3", and "clip." splits to ["clip"] and gives "clip".
    // "/home/a.b/file" gives "b/file", which matches no entry.
    const QStringList pieces = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last().toLower();
}

// Existence is tested first, so a missing file always has an empty extension. The lookup ignores
// case because the extension is lower-cased and every list entry is already lower case.
Result check(const QString &path)
{
    if (!AppHelpers::fileExists(path))
        return {Verdict::missing, {}};
    const QString extension = extensionOf(path);
    const bool listed = audioExtensions().contains(extension) || videoExtensions().contains(extension);
    return {listed ? Verdict::valid : Verdict::unsupported, extension};
}

} // namespace FileValidation
