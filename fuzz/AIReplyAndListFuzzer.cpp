// libFuzzer target: the AI list-file decoder and the judging of a server's reply on arbitrary bytes.
#include "ai/AIModelItem.h"
#include "ai/AIServerItem.h"
#include "ai/CodableHelpers.h"
#include "ai/ReplyJudgement.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const int status = size >= 2 ? (data[0] << 8 | data[1]) % 600 : 0;
    const QByteArray body = size >= 2 ? bytes.mid(2) : bytes;
    (void)ReplyJudgement::judge(status, body);
    (void)ReplyJudgement::judge(200, bytes);
    if (const auto servers = CodableHelpers::decodeArray<AIServerItem>(bytes);
        std::holds_alternative<QList<AIServerItem>>(servers)) {
        for (const AIServerItem &item : std::get<0>(servers))
            (void)AIServerItem::fromJson(item.toJson());
    }
    if (const auto models = CodableHelpers::decodeArray<AIModelItem>(bytes);
        std::holds_alternative<QList<AIModelItem>>(models)) {
        for (const AIModelItem &item : std::get<0>(models))
            (void)qHash(item);
    }
    return 0;
}
