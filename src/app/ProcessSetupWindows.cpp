#include "app/ProcessSetup.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace {

void write_to_stderr(QtMsgType, const QMessageLogContext &, const QString &message)
{
    const QByteArray line = message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

void ProcessSetup::keep_large_blocks_out_of_the_heap() {}

void ProcessSetup::send_messages_to_stderr()
{
    qInstallMessageHandler(write_to_stderr);
}
