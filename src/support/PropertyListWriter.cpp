/*
 * Serialises a QVariantMap into XML property-list text. xml() writes the fixed prolog and root
 * element. writeDict and write then call each other through nested maps and lists, each level one
 * tab deeper. Scalar types map to their plist elements, and anything else becomes a string through
 * QVariant::toString. Keys come out in QMap's key order.
 */
#include "support/PropertyListWriter.h"

#include <QRectF>
#include <QStringList>

namespace {

// Drops control characters below U+0020 except tab, newline and carriage return, then escapes &,
// <, > and double quotes. For example, "a<b" followed by U+0001 becomes "a&lt;b" in UTF-8.
QByteArray escaped(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        // XML 1.0 has no place for most control characters.
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            continue;
        clean.append(c);
    }
    return clean.toHtmlEscaped().toUtf8();
}

// Declared ahead because writeDict and write call each other for nested values.
void write(QByteArray &out, const QVariant &value, int depth);

void indent(QByteArray &out, int depth)
{
    out.append(QByteArray(depth, '\t'));
}

void writeDict(QByteArray &out, const QVariantMap &map, int depth)
{
    indent(out, depth);
    out.append("<dict>\n");
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        indent(out, depth + 1);
        out.append("<key>" + escaped(it.key()) + "</key>\n");
        write(out, it.value(), depth + 1);
    }
    indent(out, depth);
    out.append("</dict>\n");
}

void write(QByteArray &out, const QVariant &value, int depth)
{
    // Dispatches on the variant's stored type. A QString, or a null QVariant, falls through to
    // default and is written as a string element; the null one is written empty.
    switch (value.typeId()) {
    case QMetaType::Bool:
        indent(out, depth);
        out.append(value.toBool() ? "<true/>\n" : "<false/>\n");
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        indent(out, depth);
        out.append("<integer>" + QByteArray::number(value.toLongLong()) + "</integer>\n");
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        indent(out, depth);
        // Seventeen significant digits let a double round-trip, so 0.1 is written as
        // 0.10000000000000001.
        out.append("<real>" + QByteArray::number(value.toDouble(), 'g', 17) + "</real>\n");
        return;
    case QMetaType::QByteArray:
        indent(out, depth);
        // Binary data is written as Base64, the form a plist data element holds.
        out.append("<data>" + value.toByteArray().toBase64() + "</data>\n");
        return;
    case QMetaType::QVariantMap:
        writeDict(out, value.toMap(), depth);
        return;
    // A QStringList is converted through toList, and each entry becomes its own string element.
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        indent(out, depth);
        out.append("<array>\n");
        for (const QVariant &item : value.toList())
            write(out, item, depth + 1);
        indent(out, depth);
        out.append("</array>\n");
        return;
    }
    default:
        indent(out, depth);
        out.append("<string>" + escaped(value.toString()) + "</string>\n");
        return;
    }
}

} // namespace

namespace PropertyListWriter {

QByteArray xml(const QVariantMap &dictionary)
{
    QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                   "<plist version=\"1.0\">\n");
    writeDict(out, dictionary, 0);
    out.append("</plist>\n");
    return out;
}

} // namespace PropertyListWriter
