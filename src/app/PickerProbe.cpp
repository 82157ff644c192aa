#include "app/PickerProbe.h"

#include "firmware/VersionBlock.h"
#include "iomodule/ModelList.h"
#include "iomodule/ShownText.h"

#include <QDebug>
#include <QThread>

#include <utility>

namespace {

// Long enough for a module to finish what it is sending when the list
// closes; a device server still connecting is not waited for.
constexpr unsigned long stop_wait_ms = 200;

QString kind_text(const QString &model)
{
    switch (ModelList::load(ModelList::default_path()).kind(model)) {
    case ModelList::Adapter: return PickerProbe::tr("适配器");
    case ModelList::IoModule: return PickerProbe::tr("IO模块");
    default: return PickerProbe::tr("未知类型");
    }
}

QString module_text(const ProbeResult &result)
{
    const QString separator = QStringLiteral(" · ");
    QStringList parts;
    // A module's own texts go through the window's one rule for them, so
    // that no character it sent can reorder or hide what is drawn.
    if (result.in_boot_loader) {
        // A boot loader that told its model is named by it.
        if (!result.model.isEmpty())
            parts << ShownText::of(result.model);
        parts << PickerProbe::tr("引导程序");
    } else {
        parts << (result.model.isEmpty() ? PickerProbe::tr("未报告型号") : ShownText::of(result.model));
        if (!result.model.isEmpty())
            parts << kind_text(result.model);
        if (!result.application_block.isEmpty())
            parts << ShownText::of(QString::fromUtf8(VersionBlock(result.application_block).text(2)));
    }
    return parts.join(separator) + QLatin1Char('\n') + ShownText::of(result.identity);
}

}  // namespace

PickerProbe::PickerProbe(QObject *picker)
    : QObject(picker)
{
}

PickerProbe::~PickerProbe()
{
    stop();
}

QString PickerProbe::answer_text(const ProbeResult &result)
{
    if (result.answered())
        return module_text(result);
    if (result.port_held)
        return tr("被其他程序占用");
    if (result.problem.startsWith(QLatin1String("cannot open")))
        return tr("无法打开");
    return tr("无应答");
}

QString PickerProbe::asking_text()
{
    return tr("询问中…");
}

QString PickerProbe::not_asked_text()
{
    return tr("未询问（F5 询问全部）");
}

void PickerProbe::ask(const QStringList &ports)
{
    if (m_thread) {
        m_next = ports;
        return;
    }
    if (ports.isEmpty())
        return;
    auto round = std::make_shared<Round>();
    round->ports = ports;
    m_round = round;
    for (const QString &port : ports)
        m_answers.insert(port, asking_text());
    publish();
    m_thread = QThread::create([round] {
        ProbeLimit limit;
        limit.total_ms = total_ms;
        limit.stop = &round->stop;
        round->results = ModuleProbe::probe_all(round->ports, ModuleProbe::default_answer_timeout_ms, limit);
    });
    // A round that stop() has already ended may still have its call queued.
    connect(m_thread, &QThread::finished, this, [this, round] {
        if (round == m_round)
            on_round_ended();
    });
    m_thread->start();
}

void PickerProbe::show_not_asked(const QStringList &ports)
{
    for (const QString &port : ports) {
        if (!m_answers.contains(port))
            m_answers.insert(port, not_asked_text());
    }
    publish();
}

void PickerProbe::stop()
{
    if (!m_thread)
        return;
    m_round->stop = true;
    m_next.clear();
    QThread *thread = m_thread;
    if (!thread->wait(stop_wait_ms)) {
        // The thread keeps its round; it deletes itself once it ends.
        disconnect(thread, nullptr, this, nullptr);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->setParent(nullptr);
        m_thread = nullptr;
        for (const QString &port : m_round->ports)
            m_answers.insert(port, not_asked_text());
        m_round.reset();
        publish();
        return;
    }
    on_round_ended();
}

void PickerProbe::on_round_ended()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const bool stopped = m_round->stop;
    for (const ProbeResult &result : m_round->results) {
        // A round cut short says nothing of a port it did not finish.
        if (stopped && !result.answered()) {
            m_answers.insert(result.port, not_asked_text());
            continue;
        }
        m_answers.insert(result.port, answer_text(result));
        qDebug().noquote() << "port answer" << result.port << answer_text(result).replace(QLatin1Char('\n'), " · ");
    }
    m_round.reset();
    publish();
    Q_EMIT answered();
    if (!stopped && !m_next.isEmpty())
        ask(std::exchange(m_next, QStringList()));
}

void PickerProbe::publish()
{
    if (QObject *picker = parent())
        picker->setProperty("port_answers", m_answers);
}
