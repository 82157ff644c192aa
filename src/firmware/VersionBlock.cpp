/*
 * Keeps a firmware's version block as exactly 64 bytes, whatever length came in. That fixed length
 * is what lets text read at its offsets without checking the size again, and the kind tests and
 * the summary build on the same layout.
 */
#include "firmware/VersionBlock.h"

#include <algorithm>
#include <cstring>

VersionBlock::VersionBlock(const QByteArray &bytes)
    : m_bytes(bytes.left(size))
{
    // Padded in place: a block of the full size is shared, not copied.
    const int length = m_bytes.size();
    // The bytes added by resize are uninitialised; zeros end the texts there and make equal short
    // inputs compare equal.
    if (length < size) {
        m_bytes.resize(size);
        std::fill(m_bytes.begin() + length, m_bytes.end(), '\0');
    }
}

QByteArray VersionBlock::text(int number) const
{
    if (number < 1 || number > 5)
        return {};
    const int offset = text_offsets[number - 1];
    const char *begin = m_bytes.constData() + offset;
    const void *zero = std::memchr(begin, 0, size_t(size - offset));
    // Without a zero byte the text runs to the end of the block, so text 5 has at most 64 - 52 =
    // 12 bytes.
    const int length = zero ? int(static_cast<const char *>(zero) - begin) : size - offset;
    return QByteArray(begin, length);
}

bool VersionBlock::is_boot_loader() const
{
    return m_bytes.startsWith("KWQ.BOOT");
}

bool VersionBlock::is_application() const
{
    return !is_boot_loader() && m_bytes.mid(text_offsets[4], 2) == "QH";
}

QString VersionBlock::summary() const
{
    QString joined;
    // An empty text still gets its separator, so a block of zeros gives four spaces.
    for (int number = 1; number <= 5; ++number)
        joined += (number > 1 ? QStringLiteral(" ") : QString()) + QString::fromUtf8(text(number));
    return joined;
}
