#pragma once

// Shared pieces of the fuzz targets: a quiet Qt application and a check that
// stops the run with a message when an expectation on the code fails.

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Fails the current input: libFuzzer records it as a crash.
inline void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz expectation failed: %s\n", what);
    std::abort();
}

inline void discard_messages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug lines and warnings are part of normal operation; a fatal message is not.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

// One application object for the whole run, created by LLVMFuzzerInitialize.
// FUZZ_VERBOSE=1 keeps the program's debug output.
template <typename Application = QCoreApplication>
void start_application(int *argc, char ***argv)
{
    if (qEnvironmentVariableIntValue("FUZZ_VERBOSE") == 0)
        qInstallMessageHandler(discard_messages);
    static Application application(*argc, *argv);
}

// A byte string that shows part of the input without copying it. One view
// is pointed at each chunk in turn: QByteArray::setRawData reuses the view's
// header, where QByteArray::fromRawData allocates one for every chunk.
class RawView
{
public:
    const QByteArray &show(const uint8_t *data, size_t size)
    {
        m_bytes.setRawData(reinterpret_cast<const char *>(data), uint(size));
        return m_bytes;
    }

private:
    QByteArray m_bytes = QByteArray::fromRawData("", 0);
};

// Cuts an input into pieces: each piece is a length byte followed by up to
// 127 bytes; bit 7 of the length byte is handed back as a flag. A piece is
// shown in place (RawView), valid until the next call.
class Pieces
{
public:
    Pieces(const uint8_t *data, size_t size) : m_pos(data), m_end(data + size) {}

    bool next(const QByteArray *&piece, bool &flag)
    {
        if (m_pos >= m_end)
            return false;
        const uint8_t head = *m_pos++;
        flag = head & 0x80;
        const size_t wanted = head & 0x7F;
        const size_t length = std::min(wanted, size_t(m_end - m_pos));
        piece = &m_view.show(m_pos, length);
        m_pos += length;
        return true;
    }

    // The same as a copy of its own.
    bool next(QByteArray &piece, bool &flag)
    {
        const QByteArray *shown = nullptr;
        if (!next(shown, flag))
            return false;
        piece = QByteArray(shown->constData(), shown->size());
        return true;
    }

private:
    const uint8_t *m_pos;
    const uint8_t *m_end;
    RawView m_view;
};

}  // namespace fuzz
